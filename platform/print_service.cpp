#include "print_service.h"

#include <cups/cups.h>
#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "error.h"

namespace kiv {
namespace {

using Deadline = PrintServiceConnection::Deadline;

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

bool succeeded(ipp_status_t status) { return status <= IPP_STATUS_OK_EVENTS_COMPLETE; }

// The place of a question to the service itself, of no port: its queues, its default queue.
const PrintServicePlace& servicePlace() {
  static const std::string subject = "print service";
  static const std::string noPort;
  static const PortDestination service{"THE PRINT SERVICE", ""};
  static const PrintServicePlace place{subject, noPort, service};
  return place;
}

}  // namespace

PrintServiceConnection::PrintServiceConnection(const PrintServicePlace& place, Deadline deadline)
    : deadline_(deadline) {
  // The library's own password prompt writes over the screen and waits for a line typed on
  // the terminal, with no deadline: a queue that wants a password fails the step instead.
  cupsSetPasswordCB2([](const char*, http_t*, const char*, const char*, void*) -> const char* { return nullptr; },
                     nullptr);
  const char* server = cupsServer();
  const std::string reaching = std::string("reach the print service at ") + server;
  // No server at the address, or none that takes the connection in time. The library leaves
  // no errno that tells which.
  const auto unreachable = [&](int err) {
    throw PrinterFailure(
        systemError(place.subject, reaching, err, ErrorKind::kPrintService),
        PrinterReason{place.port, place.destination,
                      err == ETIMEDOUT ? "THE PRINT SERVICE DOES NOT ANSWER" : "THE PRINT SERVICE CANNOT BE REACHED",
                      portVariableSet(place.port)});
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
      http_, 0.1, [](http_t*, void* data) { return millisecondsLeft(*static_cast<const Deadline*>(data)) > 0 ? 1 : 0; },
      &deadline_);
}

PrintServiceConnection::~PrintServiceConnection() { httpClose(http_); }

PrintQueues listPrintQueues(std::chrono::milliseconds limit) {
  const PrintServiceConnection connection(servicePlace(), std::chrono::steady_clock::now() + limit);
  PrintQueues queues;
  ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
  const std::unique_ptr<ipp_t, decltype(&ippDelete)> response(cupsDoRequest(connection.get(), request, "/"),
                                                              &ippDelete);
  // A service without any queue answers "not found".
  if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) return queues;
  if (response == nullptr || !succeeded(cupsLastError())) {
    const char* why = cupsLastErrorString();
    const bool answered = !succeeded(cupsLastError()) && cupsLastError() != IPP_STATUS_ERROR_INTERNAL &&
                          cupsLastError() != IPP_STATUS_ERROR_SERVICE_UNAVAILABLE &&
                          cupsLastError() != IPP_STATUS_ERROR_TIMEOUT;
    throw PrinterFailure(
        Error(ErrorKind::kPrintService, servicePlace().subject, "list the queues", why != nullptr ? why : ""),
        PrinterReason{"", servicePlace().destination,
                      answered ? "THE PRINT SERVICE REFUSES TO LIST ITS QUEUES" : "THE PRINT SERVICE DOES NOT ANSWER"});
  }
  for (ipp_attribute_t* a = ippFirstAttribute(response.get()); a != nullptr; a = ippNextAttribute(response.get())) {
    const char* name = ippGetName(a);
    if (name == nullptr || std::string_view(name) != "printer-name") continue;
    if (const char* queue = ippGetString(a, 0, nullptr); queue != nullptr && *queue != '\0') {
      queues.names.emplace_back(queue);
    }
  }
  if (const char* found = cupsGetDefault2(connection.get()); found != nullptr) queues.defaultQueue = found;
  return queues;
}

std::optional<std::string> defaultPrintQueue(std::chrono::milliseconds limit) noexcept {
  try {
    const PrintServiceConnection connection(servicePlace(), std::chrono::steady_clock::now() + limit);
    if (const char* found = cupsGetDefault2(connection.get()); found != nullptr && *found != '\0') return found;
  } catch (...) {
    // No service, or none that answers: no default queue to print on.
  }
  return std::nullopt;
}

PortRoute currentRouteOf(std::string_view port, const PrinterSettings& settings) {
  return routeOf(port, settings, [] { return defaultPrintQueue(); });
}

}  // namespace kiv
