// The size of the paper a printout is laid out for: the machine's own paper, or a print queue's.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kiv {

// A sheet, in points (1/72 inch), upright.
struct PaperSize {
  std::string name;  // as it was found: "a4", "letter", "iso_a4_210x297mm", "LC_PAPER 210x297mm"
  double width = 0;
  double height = 0;
};

// The paper to lay a printout out on, and what the user is to be told of it: nothing when it is
// the paper asked for, else why another is used ("PAPER a10 IS TOO SMALL : A4 IS USED", in
// capitals but for the name, at most a hint line long).
struct PaperChoice {
  PaperSize paper;
  std::string notice;
};

PaperSize a4Paper();

// The paper of this machine: libpaper's choice (PAPERSIZE, else the file PAPERCONF or
// /etc/papersize names), else the locale's LC_PAPER, else A4. The file goes to libpaper only when
// it is a regular file of a papersize file's size: a device or a named pipe there would have it
// read for ever. Such a file, and a name that libpaper does not know, give A4 and the notice.
// A file that is not there is no choice, as for libpaper.
PaperChoice systemPaper();

// A print queue's media by its standard name (media-default: "iso_a4_210x297mm",
// "na_letter_8.5x11in"); nothing when the name gives no size.
std::optional<PaperSize> paperOfMedia(std::string_view media);

// The notice that the paper named is not used and A4 is, for the reason given ("IS TOO SMALL"):
// "PAPER a10 IS TOO SMALL : A4 IS USED", the name shortened from its front to fit a hint line
// and shown in plain ASCII.
std::string a4InsteadOf(std::string_view what, std::string_view name, std::string_view reason);

}  // namespace kiv
