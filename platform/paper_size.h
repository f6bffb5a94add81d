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

// The paper of this machine: libpaper's choice (PAPERSIZE, else the file PAPERCONF or
// /etc/papersize names), else the locale's LC_PAPER, else A4. A name that libpaper does not know
// counts as no choice.
PaperSize systemPaper();

// A print queue's media by its standard name (media-default: "iso_a4_210x297mm",
// "na_letter_8.5x11in"); nothing when the name gives no size.
std::optional<PaperSize> paperOfMedia(std::string_view media);

}  // namespace kiv
