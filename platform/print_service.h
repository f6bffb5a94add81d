// The print service (CUPS) as the suite asks it, through its C library at the server that
// CUPS_SERVER or the client's configuration names: a connection whose every step gives up at a
// deadline, the queues the service holds and its default queue. The printers on its queues are
// in cups_printers.h.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform_api.h"
#include "printer_destinations.h"

using http_t = struct _http_s;

namespace kiv {

// How long the print service may take to answer one request of the suite, its connection
// included.
inline constexpr std::chrono::milliseconds kPrintServiceAnswerLimit = std::chrono::seconds(10);

// Where a request goes, for the failure that ends it: the subject of the report, the port and
// what it leads to.
struct PrintServicePlace {
  const std::string& subject;
  const std::string& port;
  const PortDestination& destination;
};

// A connection to the print service whose every step, the lookup of its name included, gives up
// at the deadline. Throws PrinterFailure (kind kPrintService) when the service cannot be reached
// or does not answer in time, the cause in plain words ("THE PRINT SERVICE DOES NOT ANSWER").
class PrintServiceConnection {
 public:
  using Deadline = std::chrono::steady_clock::time_point;
  PrintServiceConnection(const PrintServicePlace& place, Deadline deadline);
  ~PrintServiceConnection();
  PrintServiceConnection(const PrintServiceConnection&) = delete;
  PrintServiceConnection& operator=(const PrintServiceConnection&) = delete;
  http_t* get() const { return http_; }

 private:
  Deadline deadline_;
  http_t* http_ = nullptr;
};

// The queues of the print service, in its order, and the default one among them (empty when it
// has none).
struct PrintQueues {
  std::vector<std::string> names;
  std::string defaultQueue;
};

// Asks the service for its queues within the limit. Throws PrinterFailure (kind kPrintService),
// the cause in plain words, when it cannot be reached, does not answer in time or refuses.
PrintQueues listPrintQueues(std::chrono::milliseconds limit = kPrintServiceAnswerLimit);

// The service's default queue (as the library finds it: LPDEST, PRINTER, the user's lpoptions,
// the server's own); std::nullopt when there is none, or no service answers within the limit.
// Never throws.
std::optional<std::string> defaultPrintQueue(std::chrono::milliseconds limit = kPrintServiceAnswerLimit) noexcept;

// The port's route as printer_destinations.h gives it, the default asking this print service for
// its default queue.
PortRoute currentRouteOf(std::string_view port, const PrinterSettings& settings);

}  // namespace kiv
