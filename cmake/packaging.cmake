# `cpack -G DEB` in a build folder makes a Debian package of the installed suite: `catalog` in
# /usr/bin, the modules in /usr/libexec/catalogue-suite, the manual page, the desktop entry and the
# doc folder (packaging/). scripts/build-package.sh does it from a release build with Debian's
# hardening flags and has lintian check the package.
set(KIV_PACKAGE_MAINTAINER "Catalogue suite maintainers <maintainers@catalogue-suite.example.org>"
    CACHE STRING "The Maintainer field of the Debian package: a name and a mail address")
set(CPACK_PACKAGE_NAME catalogue-suite)
if(PROJECT_VERSION)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
else()
  set(CPACK_PACKAGE_VERSION 1.0.0)
endif()
# The first package of this version; the top entry of packaging/changelog names the same
# version, which lintian checks.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "manufacturers' catalogue database for 80 x 25 colour text terminals")
# The extended description, in lines that fit lintian's 80 columns with the blank before each.
set(CPACK_PACKAGE_DESCRIPTION
    "A small single-user database of manufacturers' catalogues: each record names
a manufacturer, the product types it makes, its telephone number and the month
and year of its current catalogue. The menu program catalog creates, deletes
and amends the records of the file catalog.dat in the current folder; its
modules count and search them, list the manufacturers in alphabetical order
and the catalogues in date order, list the product types, and print these
lists on a printer device, to a print queue or as PDF documents.

The screens, keys and files are those of the old 80 x 25 colour text screen
of a PC, in any terminal that can place the cursor.")
set(CPACK_PACKAGE_CONTACT "${KIV_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KIV_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Stripped of their symbols; the build id note stays, so a crash report still names the build.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The libraries the programs link, as dpkg-shlibdeps finds them (cups, cairo, fontconfig and
# libpaper, which the printing modules kiv-c, kiv-g and kiv-j link). PDF printouts are set in
# DejaVu Sans Mono, which fontconfig finds; another monospace font with box drawing stands in for it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core | fonts-liberation")
include(CPack)
