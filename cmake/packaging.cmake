# `cpack -G DEB` in a build folder makes a Debian package of the installed suite: `catalog` in
# /usr/bin, the modules in /usr/libexec/catalogue-suite. scripts/build-package.sh does it from a
# release build.
set(CPACK_PACKAGE_NAME catalogue-suite)
if(PROJECT_VERSION)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
else()
  set(CPACK_PACKAGE_VERSION 1.0.0)
endif()
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Manufacturers' catalogue database for 80 x 25 colour text terminals")
set(CPACK_PACKAGE_CONTACT "Catalogue suite developers <catalogue-suite@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The libraries the programs link, as dpkg-shlibdeps finds them (cups, cairo, fontconfig and
# libpaper, which the printing modules kiv-c, kiv-g and kiv-j link). PDF printouts are set in
# DejaVu Sans Mono, which fontconfig finds; another monospace font with box drawing stands in for it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core | fonts-liberation")
include(CPack)
