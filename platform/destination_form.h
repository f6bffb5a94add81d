// The form of a printer port's destination, as the variables KIV_LPT1 ... KIV_COM2 and the
// user's printer settings write it: a path, or a print queue or a PDF folder after its prefix.
#pragma once

#include <string>
#include <string_view>

namespace kiv {

// The forms of a destination: a path, or after a prefix a print queue that takes each printout as
// one job (a PDF of the suite's own, UTF-8 text, the printer stream unchanged) or a folder of PDF
// documents.
enum class DestinationKind { kPath, kPdfJobs, kTextJobs, kRawJobs, kPdfFolder };
struct DestinationForm {
  DestinationKind kind = DestinationKind::kPath;
  std::string_view name;  // the path, the queue (empty: the default queue) or the folder
};
// The one reading of a destination's text: "cups:QUEUE", "cups-text:QUEUE", "cups-raw:QUEUE",
// "pdf:FOLDER", and anything else a path. The name is a view into the text.
DestinationForm formOf(std::string_view destination);
// The text of a destination of that kind and name, as formOf reads it.
std::string spelledDestination(DestinationKind kind, std::string_view name);

}  // namespace kiv
