#include "paper_size.h"

#include <cups/cups.h>
#include <langinfo.h>
#include <locale.h>
#include <paper.h>

#include <cstdlib>

namespace kiv {
namespace {

constexpr double kPointsPerMillimetre = 72.0 / 25.4;

std::optional<PaperSize> libpaperChoice() {
  paperinit();
  std::optional<PaperSize> found;
  // Null when neither PAPERSIZE nor a papersize file names a paper.
  if (char* name = systempapername(); name != nullptr) {
    if (const struct paper* paper = paperinfo(name); paper != nullptr) {
      found = PaperSize{name, paperpswidth(paper), paperpsheight(paper)};
    }
    std::free(name);
  }
  paperdone();
  return found;
}

std::optional<PaperSize> localeChoice() {
  // The locale of the environment, asked for its paper alone: the program's own locale stays.
  const locale_t locale = ::newlocale(LC_PAPER_MASK, "", static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0)) return std::nullopt;
  // glibc answers these two in millimetres, as the address of an int.
  const auto millimetres = [&](nl_item item) {
    return static_cast<int>(reinterpret_cast<std::intptr_t>(::nl_langinfo_l(item, locale)));
  };
  const int width = millimetres(_NL_PAPER_WIDTH);
  const int height = millimetres(_NL_PAPER_HEIGHT);
  ::freelocale(locale);
  if (width <= 0 || height <= 0) return std::nullopt;
  return PaperSize{"LC_PAPER " + std::to_string(width) + "x" + std::to_string(height) + "mm",
                   width * kPointsPerMillimetre, height * kPointsPerMillimetre};
}

}  // namespace

PaperSize systemPaper() {
  if (auto paper = libpaperChoice()) return *paper;
  if (auto paper = localeChoice()) return *paper;
  return {"a4", 210 * kPointsPerMillimetre, 297 * kPointsPerMillimetre};
}

std::optional<PaperSize> paperOfMedia(std::string_view media) {
  const std::string name(media);
  const pwg_media_t* size = pwgMediaForPWG(name.c_str());
  if (size == nullptr || size->width <= 0 || size->length <= 0) return std::nullopt;
  // The standard names give hundredths of a millimetre.
  return PaperSize{name, size->width / 100.0 * kPointsPerMillimetre, size->length / 100.0 * kPointsPerMillimetre};
}

}  // namespace kiv
