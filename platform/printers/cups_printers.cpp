#include "cups_printers.h"

#include <cups/cups.h>

#include <cerrno>
#include <memory>

#include "cp437.h"
#include "error.h"
#include "pdf_printer.h"
#include "printer_failure.h"
#include "text.h"

namespace kiv {
namespace {

constexpr const char* kJobTitle = "Catalogue printout";

// The one way a failure of the print service leaves this file: the report's words, and the
// reason for the user with the cause in plain words.
[[noreturn]] void failPrinting(const Error& failure, const std::string& port, const PortDestination& destination,
                               std::string cause) {
  throw PrinterFailure(failure, PrinterReason{port, destination, std::move(cause), portVariableSet(port)});
}

using Deadline = std::chrono::steady_clock::time_point;
using Connection = PrintServiceConnection;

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
  return upperCase("THE PRINT SERVICE REFUSES : " + lastFailure());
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
      destination_(destinationOf(spelledDestination(DestinationKind::kPdfJobs, queue_))),
      subject_(port_ + " (print queue " + (queue_.empty() ? "by default" : queue_) + ")"),
      answerLimit_(answerLimit) {}

void CupsQueue::fail(std::string_view operation, std::string_view why, std::string cause) const {
  failPrinting(Error(ErrorKind::kPrintService, subject_, operation, why), port_, destination_, std::move(cause));
}

std::string CupsQueue::queueUri(const std::string& name) const {
  char uri[1024];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                   name.c_str());
  return uri;
}

void CupsQueue::check() { checkBy(std::chrono::steady_clock::now() + answerLimit_); }

void CupsQueue::checkBy(Deadline deadline) {
  const Connection connection(place(), deadline);
  const auto refuse = [&](const std::string& why, std::string cause) { fail("print", why, std::move(cause)); };
  std::string name = queue_;
  if (name.empty()) {
    const char* found = cupsGetDefault2(connection.get());
    if (found == nullptr) {
      refuse("no default queue is set (" + lastFailure() + ")", "THE PRINT SERVICE HAS NO DEFAULT QUEUE");
    }
    name = found;
  }
  const std::string uri = queueUri(name);
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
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

PaperChoice CupsQueue::paper() const {
  if (auto paper = paperOfMedia(media_)) return {*paper, ""};
  return systemPaper();
}

void CupsQueue::submit(std::string_view document, const char* format, PrintoutProgress& progress) {
  // One deadline for the whole hand-over: settling the last attempt, the check and the job.
  const Deadline deadline = std::chrono::steady_clock::now() + answerLimit_;
  if (settleFailedSubmission(deadline)) return;
  // The queue is looked at again: a server started anew, a queue removed since the first lines.
  checkBy(deadline);
  const Connection connection(place(), deadline);
  const auto refuse = [&](const std::string& why) { fail("submit the job", why, lastFailureInPlainWords()); };
  http_t* http = connection.get();
  if (!progress.goOn()) throw PrintoutStopped{};
  const int job = cupsCreateJob(http, resolved_.c_str(), kJobTitle, 0, nullptr);
  if (job == 0) {
    // The server may have made the job all the same and lost only its answer.
    unansweredCreation_ = true;
    refuse(lastFailure());
  }
  incompleteJob_ = job;
  if (cupsStartDocument(http, resolved_.c_str(), job, kJobTitle, format, 1) != HTTP_STATUS_CONTINUE) {
    refuse(lastFailure());
  }
  constexpr std::size_t kChunk = 64 * 1024;
  for (std::size_t at = 0; at < document.size(); at += kChunk) {
    // Stopped, the job holds no whole document and is cancelled when the printout is dropped.
    if (!progress.goOn()) throw PrintoutStopped{};
    const std::string_view chunk = document.substr(at, kChunk);
    if (cupsWriteRequestData(http, chunk.data(), chunk.size()) != HTTP_STATUS_CONTINUE) refuse(lastFailure());
  }
  if (!succeeded(cupsFinishDocument(http, resolved_.c_str()))) refuse(lastFailure());
  lastJob_ = job;
  incompleteJob_ = 0;
}

bool CupsQueue::settleFailedSubmission(Deadline deadline) {
  if (incompleteJob_ == 0 && !unansweredCreation_) return false;
  const Connection connection(place(), deadline);
  http_t* http = connection.get();
  const auto refuse = [&] { fail("print", lastFailure(), lastFailureInPlainWords()); };
  if (incompleteJob_ != 0) {
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    const std::string uri = queueUri(resolved_);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", incompleteJob_);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "job-state");
    const std::unique_ptr<ipp_t, decltype(&ippDelete)> response(cupsDoRequest(http, request, "/"), &ippDelete);
    const ipp_status_t status = cupsLastError();
    if (status != IPP_STATUS_ERROR_NOT_FOUND && (response == nullptr || !succeeded(status))) refuse();
    ipp_attribute_t* state = response != nullptr && succeeded(status)
                                 ? ippFindAttribute(response.get(), "job-state", IPP_TAG_ENUM)
                                 : nullptr;
    const int jobState = state != nullptr ? ippGetInteger(state, 0) : 0;
    if (jobState == IPP_JSTATE_PROCESSING || jobState == IPP_JSTATE_STOPPED || jobState == IPP_JSTATE_COMPLETED) {
      // The server took the whole document and only its answer was lost: the printout is on its
      // way, and a second job would print it twice.
      lastJob_ = incompleteJob_;
      incompleteJob_ = 0;
      unansweredCreation_ = false;
      return true;
    }
    if (jobState == IPP_JSTATE_PENDING || jobState == IPP_JSTATE_HELD) {
      cupsCancelJob2(http, resolved_.c_str(), incompleteJob_, 0);
      if (!succeeded(cupsLastError()) && cupsLastError() != IPP_STATUS_ERROR_NOT_FOUND &&
          cupsLastError() != IPP_STATUS_ERROR_NOT_POSSIBLE) {
        refuse();
      }
    }
    incompleteJob_ = 0;
  }
  if (unansweredCreation_) {
    // A job made by a request whose answer never came holds no document: this user's empty jobs
    // of the suite's title on the queue are those, and are never printed.
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(http, &jobs, resolved_.c_str(), 1, CUPS_WHICHJOBS_ACTIVE);
    if (count < 0 || !succeeded(cupsLastError())) {
      cupsFreeJobs(count > 0 ? count : 0, jobs);
      refuse();
    }
    for (int i = 0; i < count; ++i) {
      const cups_job_t& job = jobs[i];
      const bool waiting = job.state == IPP_JSTATE_PENDING || job.state == IPP_JSTATE_HELD;
      if (waiting && job.size == 0 && job.title != nullptr && std::string_view(job.title) == kJobTitle) {
        cupsCancelJob2(http, resolved_.c_str(), job.id, 0);
      }
    }
    cupsFreeJobs(count, jobs);
    unansweredCreation_ = false;
  }
  return false;
}

void CupsQueue::cancelIncompleteJob() noexcept {
  try {
    settleFailedSubmission(std::chrono::steady_clock::now() + answerLimit_);
  } catch (...) {
    // A job that cannot be cancelled now holds no complete document and is never printed; the
    // server drops it after a time-out of its own.
  }
  incompleteJob_ = 0;
  unansweredCreation_ = false;
}

void CupsPrinter::noteJob(long long pages) {
  receipt_ = {.destination = destinationOf(spelledDestination(kind_, queue_.resolved())),
              .document = {},
              .pages = pages,
              .job = queue_.lastJob()};
}

void CupsPdfPrinter::checkDestination(PrintoutProgress& progress) {
  queue_.check();
  paper_ = fittedPaper(queue_.paper(), progress);
}

void CupsPdfPrinter::handOver(std::string_view printout, PrintoutProgress& progress) {
  const PdfDocument document = printoutAsPdf(printout, paper_, progress);
  queue_.submit(document.bytes, CUPS_FORMAT_PDF, progress);
  noteJob(document.pages);
}

void CupsTextPrinter::handOver(std::string_view printout, PrintoutProgress& progress) {
  queue_.submit(printoutAsText(printout), CUPS_FORMAT_TEXT, progress);
  noteJob(0);
}

void CupsRawPrinter::handOver(std::string_view printout, PrintoutProgress& progress) {
  queue_.submit(printout, CUPS_FORMAT_RAW, progress);
  noteJob(0);
}

}  // namespace kiv
