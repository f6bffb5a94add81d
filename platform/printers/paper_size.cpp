#include "paper_size.h"

#include <cups/cups.h>
#include <langinfo.h>
#include <locale.h>
#include <paper.h>

#include <cstdlib>
#include <memory>

#include "screen_kit.h"
#include "system_file_system.h"

namespace kiv {
namespace {

constexpr double kPointsPerMillimetre = 72.0 / 25.4;
// A papersize file holds one name and perhaps a few comments; anything larger is no such file.
constexpr std::int64_t kLargestPaperFile = 64 * 1024;

// Why the papersize file that libpaper would read must not be read, in the notice's words; empty
// when it may (or when it is missing, which libpaper takes for no choice).
std::string unfitPaperFile(const char* path) {
  FileStatus st;
  if (path == nullptr || processFileSystem(FilePart::kPdf).status(path, st) != 0) return {};
  if (!st.isPlain()) return "IS NO PLAIN FILE";
  if (st.size > kLargestPaperFile) return "IS TOO LARGE";
  return {};
}

std::optional<PaperChoice> libpaperChoice() {
  // The papersize file is only read when PAPERSIZE names no paper.
  const char* size = std::getenv("PAPERSIZE");
  if (size == nullptr || *size == '\0') {
    const char* file = systempapersizefile();
    if (const std::string unfit = unfitPaperFile(file); !unfit.empty()) {
      return PaperChoice{a4Paper(), a4InsteadOf("PAPER FILE", file, unfit)};
    }
  }
  paperinit();
  std::optional<PaperChoice> found;
  // Null when neither PAPERSIZE nor a papersize file names a paper; empty when PAPERSIZE is set
  // to nothing, which names none either.
  const std::unique_ptr<char, decltype(&std::free)> name(systempapername(), &std::free);
  if (name != nullptr && *name != '\0') {
    if (const struct paper* paper = paperinfo(name.get()); paper != nullptr) {
      found = PaperChoice{{name.get(), paperpswidth(paper), paperpsheight(paper)}, ""};
    } else {
      found = PaperChoice{a4Paper(), a4InsteadOf("PAPER", name.get(), "IS UNKNOWN")};
    }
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

PaperSize a4Paper() { return {"a4", 210 * kPointsPerMillimetre, 297 * kPointsPerMillimetre}; }

std::string a4InsteadOf(std::string_view what, std::string_view name, std::string_view reason) {
  // Names come from the environment or a file: only printable ASCII reaches the screen as it is.
  std::string shown;
  for (const char c : name) shown.push_back(c >= ' ' && c <= '~' ? c : '?');
  const std::string rest = " " + std::string(reason) + " : A4 IS USED";
  const std::size_t others = what.size() + 1 + rest.size();
  const std::size_t room = others < kHintLineWidth ? kHintLineWidth - others : 8;
  return std::string(what) + " " + shortenedFromTheFront(shown, room) + rest;
}

PaperChoice systemPaper() {
  if (auto choice = libpaperChoice()) return *choice;
  if (auto paper = localeChoice()) return {*paper, ""};
  return {a4Paper(), ""};
}

std::optional<PaperSize> paperOfMedia(std::string_view media) {
  const std::string name(media);
  const pwg_media_t* size = pwgMediaForPWG(name.c_str());
  if (size == nullptr || size->width <= 0 || size->length <= 0) return std::nullopt;
  // The standard names give hundredths of a millimetre.
  return PaperSize{name, size->width / 100.0 * kPointsPerMillimetre, size->length / 100.0 * kPointsPerMillimetre};
}

}  // namespace kiv
