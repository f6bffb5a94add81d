#include "cups_printers.h"

#include <cups/cups.h>

#include <cerrno>
#include <memory>

#include "cp437.h"
#include "error.h"
#include "pdf_printer.h"
#include "printer_ports.h"
#include "text.h"

namespace kiv {
namespace {

constexpr const char* kJobTitle = "Catalogue printout";

// The one way a failure of the print service leaves this file: the report's words, and the
// reason for the user with the cause in plain words.
[[noreturn]] void failPrinting(const Error& failure, const std::string& port, const PortDestination& destination,
                               std::string cause) {
  throw PrinterFailure(failure, PrinterReason{port, destination, std::move(cause)});
}

// A connection to the print service whose every read and write gives up after the limit.
class Connection {
 public:
  Connection(const CupsQueue::Place& place, std::chrono::milliseconds limit) {
    // The library's own password prompt writes over the screen and waits for a line typed on
    // the terminal, with no deadline: a queue that wants a password fails the step instead.
    cupsSetPasswordCB2([](const char*, http_t*, const char*, const char*, void*) -> const char* { return nullptr; },
                       nullptr);
    const char* server = cupsServer();
    errno = 0;
    http_ = httpConnect2(server, ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, static_cast<int>(limit.count()),
                         nullptr);
    if (http_ == nullptr) {
      const int err = errno != 0 ? errno : ECONNREFUSED;
      // No server at the address, or none that takes the connection in time. The library leaves
      // no errno that tells which.
      failPrinting(systemError(place.subject, std::string("reach the print service at ") + server, err,
                               ErrorKind::kPrintService),
                   place.port, place.destination, "THE PRINT SERVICE CANNOT BE REACHED");
    }
    // The callback says "give up" whenever a read or write has waited for the whole limit.
    httpSetTimeout(
        http_, static_cast<double>(limit.count()) / 1000.0, [](http_t*, void*) { return 0; }, nullptr);
  }
  ~Connection() { httpClose(http_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  http_t* get() const { return http_; }

 private:
  http_t* http_ = nullptr;
};

bool succeeded(ipp_status_t status) { return status <= IPP_STATUS_OK_EVENTS_COMPLETE; }

// The service's own words for its last failure.
std::string lastFailure() {
  const char* text = cupsLastErrorString();
  return text != nullptr && *text != '\0' ? text : ippErrorString(cupsLastError());
}

// The service's last failure in plain words for the user.
std::string lastFailureInPlainWords() {
  // A request that got no answer at all leaves no failure of the service's own.
  if (succeeded(cupsLastError())) return "THE PRINT SERVICE DOES NOT ANSWER";
  switch (cupsLastError()) {
    case IPP_STATUS_ERROR_NOT_FOUND:
      return "THE PRINT SERVICE HAS NO SUCH QUEUE";
    case IPP_STATUS_ERROR_FORBIDDEN:
    case IPP_STATUS_ERROR_NOT_AUTHORIZED:
    case IPP_STATUS_ERROR_NOT_AUTHENTICATED:
      return "YOU MAY NOT PRINT ON THIS QUEUE";
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
      return "THE QUEUE ACCEPTS NO JOBS NOW";
    case IPP_STATUS_ERROR_DOCUMENT_FORMAT_NOT_SUPPORTED:
      return "THE QUEUE CANNOT PRINT THIS KIND OF DOCUMENT";
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
    case IPP_STATUS_ERROR_TIMEOUT:
    // What the library reports when the connection broke or the deadline passed.
    case IPP_STATUS_ERROR_INTERNAL:
      return "THE PRINT SERVICE DOES NOT ANSWER";
    default:
      break;
  }
  std::string words = "THE PRINT SERVICE REFUSES : " + lastFailure();
  for (char& c : words) c = upperCaseLetter(c);
  return words;
}

}  // namespace

std::string printoutAsText(std::string_view printout) {
  if (printout.ends_with("\f\r\n")) printout.remove_suffix(2);
  std::string text;
  text.reserve(printout.size() + printout.size() / 4);
  for (const char c : printout) {
    if (c == '\r' || c == '\n' || c == '\f') {
      text.push_back(c);
    } else {
      text.append(cp437ToUtf8(static_cast<std::uint8_t>(c)));
    }
  }
  return text;
}

CupsQueue::CupsQueue(std::string port, std::string queue, std::chrono::milliseconds answerLimit)
    : port_(std::move(port)),
      queue_(std::move(queue)),
      destination_(destinationOf("cups:" + queue_)),
      subject_(port_ + " (print queue " + (queue_.empty() ? "by default" : queue_) + ")"),
      answerLimit_(answerLimit) {}

void CupsQueue::fail(std::string_view operation, std::string_view why, std::string cause) const {
  failPrinting(Error(ErrorKind::kPrintService, subject_, operation, why), port_, destination_, std::move(cause));
}

void CupsQueue::check() {
  const Connection connection(place(), answerLimit_);
  const auto refuse = [&](const std::string& why, std::string cause) { fail("print", why, std::move(cause)); };
  std::string name = queue_;
  if (name.empty()) {
    const char* found = cupsGetDefault2(connection.get());
    if (found == nullptr) {
      refuse("no default queue is set (" + lastFailure() + ")", "THE PRINT SERVICE HAS NO DEFAULT QUEUE");
    }
    name = found;
  }
  char uri[1024];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                   name.c_str());
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  static const char* const kAttributes[] = {"printer-is-accepting-jobs", "media-default"};
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, kAttributes);
  const std::unique_ptr<ipp_t, decltype(&ippDelete)> response(cupsDoRequest(connection.get(), request, "/"),
                                                              &ippDelete);
  if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) refuse("there is no queue " + name, lastFailureInPlainWords());
  if (response == nullptr || !succeeded(cupsLastError())) refuse(lastFailure(), lastFailureInPlainWords());
  ipp_attribute_t* accepting = ippFindAttribute(response.get(), "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
  if (accepting != nullptr && !ippGetBoolean(accepting, 0)) {
    refuse("the queue " + name + " is not accepting jobs", "THE QUEUE ACCEPTS NO JOBS NOW");
  }
  resolved_ = name;
  ipp_attribute_t* media = ippFindAttribute(response.get(), "media-default", IPP_TAG_ZERO);
  const char* mediaName = media != nullptr ? ippGetString(media, 0, nullptr) : nullptr;
  media_ = mediaName != nullptr ? mediaName : "";
}

PaperSize CupsQueue::paper() const {
  if (auto paper = paperOfMedia(media_)) return *paper;
  return systemPaper();
}

void CupsQueue::submit(std::string_view document, const char* format) {
  cancelIncompleteJob();
  // The queue is looked at again: a server started anew, a queue removed since the first lines.
  check();
  const Connection connection(place(), answerLimit_);
  const auto refuse = [&](const std::string& why) { fail("submit the job", why, lastFailureInPlainWords()); };
  http_t* http = connection.get();
  const int job = cupsCreateJob(http, resolved_.c_str(), kJobTitle, 0, nullptr);
  if (job == 0) refuse(lastFailure());
  incompleteJob_ = job;
  if (cupsStartDocument(http, resolved_.c_str(), job, kJobTitle, format, 1) != HTTP_STATUS_CONTINUE) {
    refuse(lastFailure());
  }
  constexpr std::size_t kChunk = 64 * 1024;
  for (std::size_t at = 0; at < document.size(); at += kChunk) {
    const std::string_view chunk = document.substr(at, kChunk);
    if (cupsWriteRequestData(http, chunk.data(), chunk.size()) != HTTP_STATUS_CONTINUE) refuse(lastFailure());
  }
  if (!succeeded(cupsFinishDocument(http, resolved_.c_str()))) refuse(lastFailure());
  incompleteJob_ = 0;
}

void CupsQueue::cancelIncompleteJob() noexcept {
  if (incompleteJob_ == 0) return;
  const int job = incompleteJob_;
  incompleteJob_ = 0;
  try {
    const Connection connection(place(), answerLimit_);
    cupsCancelJob2(connection.get(), resolved_.c_str(), job, 0);
  } catch (...) {
    // An incomplete job is never printed; a server that cannot be reached now drops it after a
    // time-out of its own.
  }
}

void CupsPdfPrinter::handOver(std::string_view printout) {
  queue_.submit(printoutAsPdf(printout, queue_.paper()), CUPS_FORMAT_PDF);
}

void CupsTextPrinter::handOver(std::string_view printout) { queue_.submit(printoutAsText(printout), CUPS_FORMAT_TEXT); }

void CupsRawPrinter::handOver(std::string_view printout) { queue_.submit(printout, CUPS_FORMAT_RAW); }

}  // namespace kiv
