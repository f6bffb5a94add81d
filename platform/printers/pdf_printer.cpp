#include "pdf_printer.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <memory>
#include <unordered_map>
#include <vector>

#include "catalogue.h"
#include "cp437.h"
#include "error.h"
#include "new_version.h"
#include "printer_destinations.h"
#include "printer_failure.h"
#include "printout_pages.h"
#include "system_file_system.h"
#include "text.h"

namespace kiv {
namespace {

constexpr const char* kPreferredFont = "DejaVu Sans Mono";
constexpr double kMargin = 72.0 * 1.5 / 2.54;  // 1.5 cm
// Below the 66 lines, room of one and a half lines for the page's number.
constexpr double kFootLines = 1.5;
constexpr int kLeastColumns = static_cast<int>(CatalogueRecord::kLength);  // a record of catalog.dat, whole
constexpr double kSmallestFont = 7;
constexpr double kNumberScale = 0.8;
// The width of a column of a monospace font, in parts of its size (DejaVu Sans Mono's is 0.602,
// Liberation Mono's 0.6): what the paper must leave room for before the font is chosen.
constexpr double kColumnEm = 0.6;
constexpr const char* kDefaultTitle = "Catalogue printout";

constexpr const char* kDocument = "PDF document";

// A document that cannot be made: "PDF document: cannot <operation>: <why>", or "PDF document:
// <why>" without an operation. A printer's failure like any other, with nothing taken and no
// plain cause of its own: the hint line gives these words.
[[noreturn]] void fail(std::string_view operation, std::string_view why) {
  throw PrinterFailure(Error(ErrorKind::kPrinter, kDocument, operation, why), PrinterReason{});
}
[[noreturn]] void fail(std::string_view why) { fail({}, why); }

template <typename T, void (*Free)(T*)>
struct Freer {
  void operator()(T* p) const { Free(p); }
};
using Pattern = std::unique_ptr<FcPattern, Freer<FcPattern, FcPatternDestroy>>;
using FontSet = std::unique_ptr<FcFontSet, Freer<FcFontSet, FcFontSetDestroy>>;
using CharSet = std::unique_ptr<FcCharSet, Freer<FcCharSet, FcCharSetDestroy>>;
using FontFace = std::unique_ptr<cairo_font_face_t, Freer<cairo_font_face_t, cairo_font_face_destroy>>;
using ScaledFont = std::unique_ptr<cairo_scaled_font_t, Freer<cairo_scaled_font_t, cairo_scaled_font_destroy>>;
using FontOptions = std::unique_ptr<cairo_font_options_t, Freer<cairo_font_options_t, cairo_font_options_destroy>>;
using Surface = std::unique_ptr<cairo_surface_t, Freer<cairo_surface_t, cairo_surface_destroy>>;
using Context = std::unique_ptr<cairo_t, Freer<cairo_t, cairo_destroy>>;

std::string codePointName(char32_t c) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X ", static_cast<unsigned>(c));
  std::string text = name;
  appendUtf8(text, c);
  return text;
}

std::string stringOf(FcPattern* font, const char* object) {
  FcChar8* value = nullptr;
  return FcPatternGetString(font, object, 0, &value) == FcResultMatch ? reinterpret_cast<const char*>(value) : "";
}

// A font of the family and style a printout is set in: monospace, upright, of regular weight,
// with outlines that cairo embeds as a subset (TrueType or OpenType).
bool fitsPrintout(FcPattern* font) {
  int spacing = 0, slant = 0, weight = 0;
  FcBool outline = FcFalse;
  if (FcPatternGetInteger(font, FC_SPACING, 0, &spacing) != FcResultMatch || spacing != FC_MONO) return false;
  if (FcPatternGetBool(font, FC_OUTLINE, 0, &outline) != FcResultMatch || !outline) return false;
  if (FcPatternGetInteger(font, FC_SLANT, 0, &slant) == FcResultMatch && slant != FC_SLANT_ROMAN) return false;
  if (FcPatternGetInteger(font, FC_WEIGHT, 0, &weight) == FcResultMatch &&
      (weight < FC_WEIGHT_BOOK || weight > FC_WEIGHT_MEDIUM)) {
    return false;
  }
  const std::string format = stringOf(font, FC_FONTFORMAT);
  return format == "TrueType" || format == "CFF";
}

// The font file that fontconfig ranks first for DejaVu Sans Mono, then for any monospace font,
// among those that have every character needed. Throws naming what is missing when none has.
Pattern chooseFont(const std::vector<char32_t>& needed) {
  if (FcInit() == FcFalse) fail("find a font", "fontconfig has no configuration");
  Pattern wanted(FcPatternCreate());
  FcPatternAddString(wanted.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(kPreferredFont));
  FcPatternAddString(wanted.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>("monospace"));
  FcPatternAddInteger(wanted.get(), FC_SPACING, FC_MONO);
  FcPatternAddInteger(wanted.get(), FC_WEIGHT, FC_WEIGHT_REGULAR);
  FcPatternAddInteger(wanted.get(), FC_SLANT, FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, wanted.get(), FcMatchPattern);
  FcDefaultSubstitute(wanted.get());
  FcResult result;
  const FontSet sorted(FcFontSort(nullptr, wanted.get(), FcFalse, nullptr, &result));
  std::string best;
  std::vector<char32_t> bestMissing;
  for (int i = 0; sorted != nullptr && i < sorted->nfont; ++i) {
    FcPattern* font = sorted->fonts[i];
    if (!fitsPrintout(font)) continue;
    FcCharSet* characters = nullptr;
    if (FcPatternGetCharSet(font, FC_CHARSET, 0, &characters) != FcResultMatch) continue;
    std::vector<char32_t> missing;
    for (const char32_t c : needed) {
      if (!FcCharSetHasChar(characters, c)) missing.push_back(c);
    }
    if (missing.empty()) {
      int index = 0;
      FcPatternGetInteger(font, FC_INDEX, 0, &index);
      Pattern chosen(FcPatternCreate());
      FcPatternAddString(chosen.get(), FC_FILE, reinterpret_cast<const FcChar8*>(stringOf(font, FC_FILE).c_str()));
      FcPatternAddInteger(chosen.get(), FC_INDEX, index);
      return chosen;
    }
    if (best.empty() || missing.size() < bestMissing.size()) {
      best = stringOf(font, FC_FAMILY);
      bestMissing = std::move(missing);
    }
  }
  if (best.empty()) {
    fail("no monospace font is installed (" + std::string(kPreferredFont) + " is in the package fonts-dejavu-core)");
  }
  std::string list;
  for (std::size_t i = 0; i < bestMissing.size() && i < 8; ++i)
    list += (i == 0 ? "" : ", ") + codePointName(bestMissing[i]);
  if (bestMissing.size() > 8) list += " and " + std::to_string(bestMissing.size() - 8) + " more";
  fail("no monospace font has every character of the printout: " + std::string(kPreferredFont) +
       " is not installed (package fonts-dejavu-core), and the closest, " + best + ", lacks " + list);
}

// The title inside the frame the printout begins with, or a title of its own.
std::string titleOf(const PrintoutPages& pages) {
  if (pages.lines.size() >= 3) {
    const std::string_view top = pages.line(0);
    std::string_view inner = pages.line(1);
    if (top.starts_with('\xC9') && inner.size() >= 2 && inner.front() == '\xBA' && inner.back() == '\xBA') {
      const std::string title = cp437AsUtf8(trimmed(inner.substr(1, inner.size() - 2)));
      if (!title.empty()) return title;
    }
  }
  return kDefaultTitle;
}

// The local time now in the strftime format.
std::string localTimeNow(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[40];
  std::strftime(text, sizeof text, format, &local);
  return text;
}

// Now in the form PDF metadata takes it, "2026-12-25T07:03:50+01:00".
std::string creationDate() {
  std::string date = localTimeNow("%Y-%m-%dT%H:%M:%S%z");
  if (date.size() >= 5) date.insert(date.size() - 2, ":");
  return date;
}

cairo_status_t appendTo(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// The font at one size: a glyph for each byte of code page 437, with its UTF-8 form for the
// document's map back to Unicode.
class PrintFont {
 public:
  PrintFont(cairo_font_face_t* face, double width, double height, const std::vector<char32_t>& used) {
    cairo_matrix_t size, identity;
    cairo_matrix_init_scale(&size, width, height);
    cairo_matrix_init_identity(&identity);
    // Unhinted metrics: every advance exactly the font's own, so the columns stay in line.
    const FontOptions options(cairo_font_options_create());
    cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
    font_.reset(cairo_scaled_font_create(face, &size, &identity, options.get()));
    if (cairo_scaled_font_status(font_.get()) != CAIRO_STATUS_SUCCESS) {
      fail("load the font", cairo_status_to_string(cairo_scaled_font_status(font_.get())));
    }
    cairo_scaled_font_extents(font_.get(), &extents_);
    for (const char32_t c : used) glyphOf(c);
  }
  cairo_scaled_font_t* get() const { return font_.get(); }
  const cairo_font_extents_t& extents() const { return extents_; }
  double advance(char32_t c) { return glyphOf(c).advance; }

  // Shows the text at the baseline, one glyph a column from x on.
  void show(cairo_t* cr, std::u32string_view text, double x, double y) {
    add(text, x, y);
    showAdded(cr);
  }
  // Adds the text at the baseline, one glyph a column from x on, to what showAdded shows in one
  // go: a page's lines as one run of glyphs cost cairo far less than a run each.
  void add(std::u32string_view text, double x, double y) {
    for (const char32_t c : text) {
      const Glyph& glyph = glyphOf(c);
      glyphs_.push_back({glyph.index, x, y});
      x += glyph.advance;
      const std::size_t before = utf8_.size();
      appendUtf8(utf8_, c);
      clusters_.push_back({static_cast<int>(utf8_.size() - before), 1});
    }
  }
  void showAdded(cairo_t* cr) {
    cairo_show_text_glyphs(cr, utf8_.data(), static_cast<int>(utf8_.size()), glyphs_.data(),
                           static_cast<int>(glyphs_.size()), clusters_.data(), static_cast<int>(clusters_.size()),
                           cairo_text_cluster_flags_t{});
    glyphs_.clear();
    clusters_.clear();
    utf8_.clear();
  }

 private:
  struct Glyph {
    unsigned long index = 0;
    double advance = 0;
    bool known = false;
  };
  const Glyph& glyphOf(char32_t c) {
    Glyph* glyph;
    if (c < 0x80) {
      glyph = &ascii_[c];
    } else {
      auto& slot = others_[c];
      glyph = &slot;
    }
    if (glyph->known) return *glyph;
    std::string utf8;
    appendUtf8(utf8, c);
    cairo_glyph_t* found = nullptr;
    int count = 0;
    if (cairo_scaled_font_text_to_glyphs(font_.get(), 0, 0, utf8.data(), static_cast<int>(utf8.size()), &found, &count,
                                         nullptr, nullptr, nullptr) != CAIRO_STATUS_SUCCESS ||
        count != 1) {
      cairo_glyph_free(found);
      fail("the font has no glyph for " + codePointName(c));
    }
    glyph->index = found[0].index;
    cairo_glyph_free(found);
    cairo_text_extents_t box;
    cairo_glyph_t one{glyph->index, 0, 0};
    cairo_scaled_font_glyph_extents(font_.get(), &one, 1, &box);
    glyph->advance = box.x_advance;
    glyph->known = true;
    return *glyph;
  }

  ScaledFont font_;
  cairo_font_extents_t extents_{};
  std::array<Glyph, 0x80> ascii_{};
  std::unordered_map<char32_t, Glyph> others_;
  std::vector<cairo_glyph_t> glyphs_;
  std::vector<cairo_text_cluster_t> clusters_;
  std::string utf8_;
};

std::u32string glyphsOf(std::string_view bytes) {
  std::u32string text;
  text.reserve(bytes.size());
  for (const char c : bytes) text.push_back(cp437ToUnicode(static_cast<std::uint8_t>(c)));
  return text;
}

// A printout made whole, for nobody to follow.
class Unwatched final : public PrintoutProgress {
 public:
  void tookLines(long long) noexcept override {}
  bool goOn() noexcept override { return true; }
  void tell(std::string_view) noexcept override {}
};

void goOnOrStop(PrintoutProgress& progress) {
  if (!progress.goOn()) throw PrintoutStopped{};
}

}  // namespace

PaperChoice fittedPaper(PaperChoice asked) {
  const double lines = (asked.paper.height - 2 * kMargin) / (kLinesPerPage + kFootLines);
  const double columns = (asked.paper.width - 2 * kMargin) / (kLeastColumns * kColumnEm);
  if (lines >= kSmallestFont && columns >= kSmallestFont) return asked;
  return {a4Paper(), a4InsteadOf("PAPER", asked.paper.name, "IS TOO SMALL")};
}

PaperSize fittedPaper(PaperChoice asked, PrintoutProgress& progress) {
  PaperChoice fitted = fittedPaper(std::move(asked));
  if (!fitted.notice.empty()) progress.tell(fitted.notice);
  return std::move(fitted.paper);
}

std::string printoutAsPdf(std::string_view printout, const PaperSize& paper) {
  Unwatched unwatched;
  return printoutAsPdf(printout, paper, unwatched).bytes;
}

PdfDocument printoutAsPdf(std::string_view printout, const PaperSize& paper, PrintoutProgress& progress) {
  const PrintoutPages pages = layOutPages(printout);
  goOnOrStop(progress);
  // Every character to be drawn, the page numbers' among them.
  std::array<bool, 256> byteUsed{};
  for (const char c : pages.text) byteUsed[static_cast<std::uint8_t>(c)] = true;
  for (const char c : std::string_view("0123456789 /")) byteUsed[static_cast<std::uint8_t>(c)] = true;
  std::vector<char32_t> used;
  for (int b = 0; b < 256; ++b) {
    if (byteUsed[b]) used.push_back(cp437ToUnicode(static_cast<std::uint8_t>(b)));
  }
  std::sort(used.begin(), used.end());
  used.erase(std::unique(used.begin(), used.end()), used.end());

  const Pattern file = chooseFont(used);
  goOnOrStop(progress);
  const FontFace face(cairo_ft_font_face_create_for_pattern(file.get()));
  if (cairo_font_face_status(face.get()) != CAIRO_STATUS_SUCCESS) {
    fail("load the font", cairo_status_to_string(cairo_font_face_status(face.get())));
  }

  // The font's proportions at one point: a column's width and a line's height.
  PrintFont unit(face.get(), 1, 1, {});
  const double columnEm = unit.advance(U'M');
  const double lineEm = unit.extents().ascent + unit.extents().descent;
  const double pitch = (paper.height - 2 * kMargin) / (kLinesPerPage + kFootLines);
  const double height = pitch / lineEm;
  const double columns = static_cast<double>(std::max<std::size_t>(pages.longestLine, kLeastColumns));
  const double width = std::max(kSmallestFont, std::min((paper.width - 2 * kMargin) / (columns * columnEm), height));
  PrintFont font(face.get(), width, height, used);
  const double numberSize = width * kNumberScale;
  PrintFont numbers(face.get(), numberSize, numberSize, {});
  const double left = std::max(kMargin, (paper.width - columns * columnEm * width) / 2);
  const double ascent = font.extents().ascent;

  PdfDocument document{.bytes = {}, .pages = static_cast<long long>(pages.pages.size())};
  const Surface surface(cairo_pdf_surface_create_for_stream(appendTo, &document.bytes, paper.width, paper.height));
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, titleOf(pages).c_str());
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "Catalogue suite");
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATE_DATE, creationDate().c_str());
  const Context cr(cairo_create(surface.get()));
  cairo_set_source_rgb(cr.get(), 0, 0, 0);
  const std::string total = std::to_string(pages.pages.size());
  std::uint32_t told = 0;
  for (std::size_t p = 0; p < pages.pages.size(); ++p) {
    const std::vector<std::uint32_t>& rows = pages.pages[p];
    cairo_set_scaled_font(cr.get(), font.get());
    for (std::size_t row = 0; row < rows.size(); ++row) {
      const std::string_view line = pages.line(rows[row]);
      if (line.empty()) continue;
      font.add(glyphsOf(line), left, kMargin + pitch * static_cast<double>(row) + ascent);
    }
    font.showAdded(cr.get());
    const std::string number = std::to_string(p + 1) + " / " + total;
    const double numberWidth = static_cast<double>(number.size()) * columnEm * numberSize;
    cairo_set_scaled_font(cr.get(), numbers.get());
    numbers.show(cr.get(), glyphsOf(number), (paper.width - numberWidth) / 2,
                 paper.height - kMargin - numbers.extents().descent);
    cairo_show_page(cr.get());
    if (!rows.empty()) {
      progress.tookLines(pages.lines[rows.back()].lineFeeds - told);
      told = pages.lines[rows.back()].lineFeeds;
    }
    goOnOrStop(progress);
  }
  cairo_surface_finish(surface.get());
  if (const cairo_status_t status = cairo_surface_status(surface.get()); status != CAIRO_STATUS_SUCCESS) {
    fail("write it", cairo_status_to_string(status));
  }
  return document;
}

namespace {

// The words for a failed stage of a new document; the name it was to have follows kPlace's.
constexpr NewVersion::StageWords kDocumentStageWords = {
    "make a document there",           // kCreate
    "write the document",              // kWrite
    "write the document to the disk",  // kSync
    "write the document",              // kClose
    "name the document",               // kPlace
    "write the folder to the disk",    // kSyncFolder
    "make a document there",           // kTakeOver
    "write the folder to the disk",    // kDurable
};

}  // namespace

void PdfPrinter::checkDestination(PrintoutProgress& progress) {
  FileSystem& fs = processFileSystem(FilePart::kPdf);
  FileStatus st;
  int err = 0;
  if (fs.status(folder_, st) != 0) {
    err = errno;
  } else if (!st.isFolder()) {
    err = ENOTDIR;
  } else if (!fs.canWriteInto(folder_)) {
    err = errno;
  }
  if (err != 0) fail("make a document there", err);
  paper_ = fittedPaper(systemPaper(), progress);
}

void PdfPrinter::fail(std::string_view operation, int errnoValue) const {
  throwPrinterFailure(subject(), port_, destinationOf(spelledDestination(DestinationKind::kPdfFolder, folder_)),
                      operation, errnoValue);
}

void PdfPrinter::handOver(std::string_view printout, PrintoutProgress& progress) {
  const PdfDocument document = printoutAsPdf(printout, paper_, progress);
  FileSystem& fs = processFileSystem(FilePart::kPdf);
  NewVersion version(fs, [this](NewVersion::Stage stage, int err, const std::string& name) {
    const std::string_view words = kDocumentStageWords[static_cast<std::size_t>(stage)];
    // The document stands whole and named by then: only the folder's record of its name failed.
    if (stage == NewVersion::Stage::kSyncFolder || stage == NewVersion::Stage::kDurable) {
      throwPrinterFailureInItsWords(subject(), words, err);
    }
    fail(stage == NewVersion::Stage::kPlace ? std::string(words) + " " + name : std::string(words), err);
  });
  // What a printout killed while writing here left goes first (another suite printing here at the
  // same moment holds its own, which stays).
  removeStrayTemporaryFilesIn(fs, folder_, [](std::string_view stem) { return stem == ".printout"; });
  // Hidden while it is written; the document gets the permissions of any new file.
  version.create(folder_ + "/printout.pdf", fs.newFileMode(), folder_ + "/.printout");
  std::string_view unwritten = document.bytes;
  version.write(unwritten);
  // Named by the date and time, never over a file already there: a name already taken gets the
  // next number. The new name reaches the disk too, so that after a power cut the document is
  // there under it; when that fails the document goes again, so a retry makes it anew, never a
  // second copy. The printout is one step of the printer's, so no policy of its own here.
  const std::string stem = folder_ + "/printout-" + localTimeNow("%Y-%m-%d-%H%M%S");
  StepRunner steps;
  const std::string name = version.commitUnderNewName(
      steps, [&](int number) { return stem + (number == 1 ? "" : "-" + std::to_string(number)) + ".pdf"; });
  receipt_ = {.destination = destinationOf(spelledDestination(DestinationKind::kPdfFolder, folder_)),
              .document = name.substr(name.rfind('/') + 1),
              .pages = document.pages,
              .job = 0};
}

}  // namespace kiv

#if defined(__SANITIZE_ADDRESS__)
// fontconfig 2.14 (Debian 12) loses a block of its own while it reads its configuration, once
// in a process: not a fault of ours to report at the end of every test.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif
