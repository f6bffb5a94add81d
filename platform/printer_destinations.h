// What each printer port leads to, without opening it. A port's destination, in the forms the
// variables take (a path, cups:QUEUE, cups-text:QUEUE, cups-raw:QUEUE, pdf:FOLDER), comes from
// the first of:
//   - the variable KIV_LPT1 ... KIV_COM2, for the run that has it;
//   - the user's printer settings (printer_settings.h);
//   - the default: the port's device (/dev/lp0, /dev/lp1, /dev/ttyS0, /dev/ttyS1) where this
//     user can write to one, else the print service's default queue (as cups:), else the PDF
//     folder printouts in the data folder, made when a printout first goes there.
// The setup and the printers screen show them; the printers (printer_ports.h) say them when a
// printout fails. No print service, PDF or paper library stands behind these: where the default
// asks the print service, the caller gives the question.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "destination_form.h"
#include "platform_api.h"
#include "printer_settings.h"

namespace kiv {

// Where a port's destination comes from.
enum class RouteSource { kVariable, kSettings, kDefault };

// Which of the defaults a port with no setting and no variable has.
enum class DefaultRoute { kDevice, kDefaultQueue, kPdfFolder };

inline constexpr std::string_view kDefaultPdfFolder = "printouts";

struct PortRoute {
  std::string destination;  // as a variable names it; empty for a name that is no port
  RouteSource source = RouteSource::kDefault;
  DefaultRoute fallback = DefaultRoute::kPdfFolder;  // for the default
};

// The print service's default queue, when there is one that answers.
using DefaultQueueQuestion = std::function<std::optional<std::string>()>;

// The device a port stands for ("/dev/lp0" for LPT1); empty for a name that is no port.
std::string defaultDevice(std::string_view port);
// Whether a printer device is there for this user: a character device at the path that opens for
// writing without waiting (a serial port the kernel knows of but that has no chip behind it
// refuses). The test opens and closes it; nothing is sent.
bool deviceIsThere(const std::string& path);
// The variable that sets the port for a run ("KIV_LPT1").
std::string portVariable(std::string_view port);
// That variable when it is set for this run; empty otherwise.
std::string portVariableSet(std::string_view port);

// The port's destination as the list above gives it. The default looks for the device first and
// asks the question only when the device is not there.
PortRoute routeOf(std::string_view port, const PrinterSettings& settings, const DefaultQueueQuestion& defaultQueue);
// The variable or the setting, without the default's questions; std::nullopt for the default.
std::optional<PortRoute> chosenRouteOf(std::string_view port, const PrinterSettings& settings);

// The words for what a destination as a port variable names it leads to: "THE PRINT QUEUE office"
// for cups:office, "THE DEFAULT PRINT QUEUE" for cups:, "THE PDF FOLDER printouts" for
// pdf:printouts, the path itself for a path; names as screen text (code page 437).
PortDestination destinationOf(std::string_view destination);

}  // namespace kiv
