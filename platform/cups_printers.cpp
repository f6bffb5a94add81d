#include "cups_printers.h"

#include <cups/cups.h>
#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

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

using Deadline = std::chrono::steady_clock::time_point;

int millisecondsLeft(Deadline deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// The addresses of the server. A host name is looked up on a thread of its own, so that a name
// service that does not answer (a resolver whose own time-outs run to half a minute) cannot hold
// the step past its deadline; a lookup given up on ends by itself, its answer dropped. nullptr
// when the name is unknown or not found in time (timedOut says which).
http_addrlist_t* lookUp(const std::string& server, int port, Deadline deadline, bool& timedOut) {
  timedOut = false;
  const std::string service = std::to_string(port);
  // A local socket's path needs no name service.
  if (server.starts_with("/")) return httpAddrGetList(server.c_str(), AF_UNSPEC, service.c_str());
  struct Lookup {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool abandoned = false;
    http_addrlist_t* addresses = nullptr;
  };
  const auto lookup = std::make_shared<Lookup>();
  // The thread takes no signal: the handlers that put the terminal back run on the main thread.
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  try {
    std::thread([lookup, server, service] {
      http_addrlist_t* found = httpAddrGetList(server.c_str(), AF_UNSPEC, service.c_str());
      const std::lock_guard<std::mutex> lock(lookup->mutex);
      if (lookup->abandoned) {
        httpAddrFreeList(found);
        return;
      }
      lookup->addresses = found;
      lookup->finished = true;
      lookup->done.notify_one();
    }).detach();
  } catch (const std::system_error&) {
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return httpAddrGetList(server.c_str(), AF_UNSPEC, service.c_str());
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  std::unique_lock<std::mutex> lock(lookup->mutex);
  if (!lookup->done.wait_until(lock, deadline, [&] { return lookup->finished; })) {
    lookup->abandoned = true;
    timedOut = true;
    return nullptr;
  }
  return lookup->addresses;
}

// A connection to the print service whose every step, the lookup of its name included, gives up
// at the deadline.
class Connection {
 public:
  Connection(const CupsQueue::Place& place, Deadline deadline) : deadline_(deadline) {
    // The library's own password prompt writes over the screen and waits for a line typed on
    // the terminal, with no deadline: a queue that wants a password fails the step instead.
    cupsSetPasswordCB2([](const char*, http_t*, const char*, const char*, void*) -> const char* { return nullptr; },
                       nullptr);
    const char* server = cupsServer();
    const std::string reaching = std::string("reach the print service at ") + server;
    // No server at the address, or none that takes the connection in time. The library leaves
    // no errno that tells which.
    const auto unreachable = [&](int err) {
      failPrinting(systemError(place.subject, reaching, err, ErrorKind::kPrintService), place.port, place.destination,
                   err == ETIMEDOUT ? "THE PRINT SERVICE DOES NOT ANSWER" : "THE PRINT SERVICE CANNOT BE REACHED");
    };
    bool timedOut = false;
    http_addrlist_t* addresses = lookUp(server, ippPort(), deadline, timedOut);
    if (addresses == nullptr) unreachable(timedOut ? ETIMEDOUT : EHOSTUNREACH);
    errno = 0;
    const int left = millisecondsLeft(deadline);
    http_ =
        left > 0 ? httpConnect2(server, ippPort(), addresses, AF_UNSPEC, cupsEncryption(), 1, left, nullptr) : nullptr;
    const int err = left == 0 ? ETIMEDOUT : errno != 0 ? errno : ECONNREFUSED;
    httpAddrFreeList(addresses);
    if (http_ == nullptr) unreachable(err);
    // Every wait for the server is cut into short ones, and the callback says "give up" once the
    // deadline has passed. (The library adds waits of its own, such as a second for an early
    // answer to a request, which a single time-out of the whole limit would come on top of.)
    httpSetTimeout(
        http_, 0.1,
        [](http_t*, void* data) { return millisecondsLeft(*static_cast<const Deadline*>(data)) > 0 ? 1 : 0; },
        &deadline_);
  }
  ~Connection() { httpClose(http_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  http_t* get() const { return http_; }

 private:
  Deadline deadline_;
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
      destination_(destinationOf("cups:" + queue_)),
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

void CupsPdfPrinter::checkDestination(PrintoutProgress& progress) {
  queue_.check();
  const PaperChoice paper = fittedPaper(queue_.paper());
  paper_ = paper.paper;
  if (!paper.notice.empty()) progress.tell(paper.notice);
}

void CupsPdfPrinter::handOver(std::string_view printout, PrintoutProgress& progress) {
  queue_.submit(printoutAsPdf(printout, paper_, progress), CUPS_FORMAT_PDF, progress);
}

void CupsTextPrinter::handOver(std::string_view printout, PrintoutProgress& progress) {
  queue_.submit(printoutAsText(printout), CUPS_FORMAT_TEXT, progress);
}

void CupsRawPrinter::handOver(std::string_view printout, PrintoutProgress& progress) {
  queue_.submit(printout, CUPS_FORMAT_RAW, progress);
}

}  // namespace kiv
