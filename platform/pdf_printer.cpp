#include "pdf_printer.h"

#include <fcntl.h>
#include <hpdf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <vector>

#include "cp437.h"
#include "error.h"
#include "printer_ports.h"

namespace kiv {
namespace {

constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// A page of continuous paper: 8.5 x 11 inches, 66 lines at six lines an inch, less a small
// margin at the top and bottom. The font is as tall as a line, so box drawing joins up.
constexpr float kPageWidth = 612;
constexpr float kPageHeight = 792;
constexpr int kLinesPerPage = 66;
constexpr float kTopMargin = 18;
constexpr float kLeftMargin = 54;
constexpr float kLinePitch = (kPageHeight - 2 * kTopMargin) / kLinesPerPage;
constexpr float kFontSize = 9.8f;
constexpr float kDescent = 0.236f * kFontSize;

// The first failure the library reports; it goes on after one, so the drawing is checked once at
// the end.
void noteFailure(HPDF_STATUS error, HPDF_STATUS detail, void* data) {
  auto* first = static_cast<HPDF_STATUS*>(data);
  if (*first == HPDF_OK) *first = error != HPDF_OK ? error : detail;
}

class PdfDocument {
 public:
  PdfDocument() : pdf_(HPDF_New(noteFailure, &failure_)) {
    if (pdf_ == nullptr) throw Error("PDF document: cannot start it: out of memory");
    HPDF_SetCompressionMode(pdf_, HPDF_COMP_ALL);
    HPDF_UseUTFEncodings(pdf_);
    HPDF_SetInfoAttr(pdf_, HPDF_INFO_TITLE, "Catalogue printout");
    HPDF_SetInfoAttr(pdf_, HPDF_INFO_CREATOR, "Catalogue suite");
    const char* name = HPDF_LoadTTFontFromFile(pdf_, kFontFile, HPDF_TRUE);
    if (name == nullptr) throw Error(std::string("PDF document: cannot load the font ") + kFontFile);
    font_ = HPDF_GetFont(pdf_, name, "UTF-8");
    check("load the font");
  }
  ~PdfDocument() { HPDF_Free(pdf_); }
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;

  void line(const std::string& text) {
    if (page_ == nullptr || row_ == kLinesPerPage || breakPending_) newPage();
    if (!text.empty()) {
      const float baseline = kPageHeight - kTopMargin - kLinePitch * static_cast<float>(row_ + 1) + kDescent;
      HPDF_Page_BeginText(page_);
      HPDF_Page_SetFontAndSize(page_, font_, kFontSize);
      HPDF_Page_TextOut(page_, kLeftMargin, baseline, text.c_str());
      HPDF_Page_EndText(page_);
    }
    ++row_;
  }
  void formFeed() {
    // Two form feeds in a row leave a page empty, as on paper; one after a full page does not.
    if (breakPending_) newPage();
    if (page_ != nullptr) breakPending_ = true;
  }
  std::string bytes() {
    if (page_ == nullptr) newPage();
    HPDF_SaveToStream(pdf_);
    check("write the document");
    std::string out(HPDF_GetStreamSize(pdf_), '\0');
    HPDF_UINT32 size = static_cast<HPDF_UINT32>(out.size());
    HPDF_GetContents(pdf_, reinterpret_cast<HPDF_BYTE*>(out.data()), &size);
    check("write the document");
    out.resize(size);
    return out;
  }

 private:
  void newPage() {
    page_ = HPDF_AddPage(pdf_);
    HPDF_Page_SetWidth(page_, kPageWidth);
    HPDF_Page_SetHeight(page_, kPageHeight);
    row_ = 0;
    breakPending_ = false;
  }
  void check(const char* operation) {
    if (failure_ == HPDF_OK) return;
    char code[16];
    std::snprintf(code, sizeof code, "%04X", static_cast<unsigned>(failure_));
    throw Error(std::string("PDF document: cannot ") + operation + ": error " + code + " of the PDF library");
  }

  HPDF_STATUS failure_ = HPDF_OK;
  HPDF_Doc pdf_;
  HPDF_Font font_ = nullptr;
  HPDF_Page page_ = nullptr;
  int row_ = 0;
  bool breakPending_ = false;
};

std::string timeStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d-%H%M%S", &local);
  return text;
}

}  // namespace

std::string printoutAsPdf(std::string_view printout) {
  PdfDocument document;
  // Every byte's glyph is at least one character: a line has begun exactly when it is not empty.
  std::string line;
  bool afterFormFeed = false;
  for (const char c : printout) {
    if (c == '\r') continue;
    if (c == '\n') {
      // The line end that follows a form feed ends no line of its own: it would leave the first
      // line of the new page empty.
      if (!(afterFormFeed && line.empty())) document.line(line);
      line.clear();
      afterFormFeed = false;
      continue;
    }
    if (c == '\f') {
      if (!line.empty()) document.line(line);
      line.clear();
      document.formFeed();
      afterFormFeed = true;
      continue;
    }
    line.append(cp437ToUtf8(static_cast<std::uint8_t>(c)));
  }
  if (!line.empty()) document.line(line);
  return document.bytes();
}

void PdfPrinter::checkDestination() {
  struct stat st;
  int err = 0;
  if (::stat(folder_.c_str(), &st) != 0) {
    err = errno;
  } else if (!S_ISDIR(st.st_mode)) {
    err = ENOTDIR;
  } else if (::access(folder_.c_str(), W_OK | X_OK) != 0) {
    err = errno;
  }
  if (err != 0) fail("make a document there", err);
}

void PdfPrinter::fail(std::string_view operation, int errnoValue) const {
  throwPrinterFailure(subject(), port_, destinationOf("pdf:" + folder_), operation, errnoValue);
}

void PdfPrinter::handOver(std::string_view printout) {
  const std::string document = printoutAsPdf(printout);
  std::string temporary = folder_ + "/.printout-XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) fail("make a document there", errno);
  const auto giveUp = [&](const char* operation, int err) {
    ::close(fd);
    ::unlink(temporary.c_str());
    fail(operation, err);
  };
  // The document gets the permissions of any new file.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  for (std::size_t done = 0; done < document.size();) {
    const ssize_t n = ::write(fd, document.data() + done, document.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) giveUp("write the document", errno);
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) giveUp("write the document to the disk", errno);
  if (::close(fd) != 0 && errno != EINTR) {
    const int err = errno;
    ::unlink(temporary.c_str());
    fail("write the document", err);
  }
  // link() never replaces a file: a name already taken gets the next number.
  const std::string stem = folder_ + "/printout-" + timeStamp();
  for (int number = 1;; ++number) {
    const std::string name = stem + (number == 1 ? "" : "-" + std::to_string(number)) + ".pdf";
    if (::link(temporary.c_str(), name.c_str()) == 0) break;
    if (errno != EEXIST) {
      const int err = errno;
      ::unlink(temporary.c_str());
      fail("name the document " + name, err);
    }
  }
  ::unlink(temporary.c_str());
}

}  // namespace kiv
