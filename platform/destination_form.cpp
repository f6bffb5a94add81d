/*
 * Splits a destination's text into kind and name by a table of prefixes, and joins the two again
 * from the same table, so that reading and spelling agree.
 */
#include "destination_form.h"

namespace kiv {
namespace {

struct Prefix {
  DestinationKind kind;
  std::string_view text;
};
// No prefix begins another, so the order of the rows does not matter.
constexpr Prefix kPrefixes[] = {{DestinationKind::kPdfJobs, "cups:"},
                                {DestinationKind::kTextJobs, "cups-text:"},
                                {DestinationKind::kRawJobs, "cups-raw:"},
                                {DestinationKind::kPdfFolder, "pdf:"}};

}  // namespace

DestinationForm formOf(std::string_view destination) {
  for (const Prefix& prefix : kPrefixes) {
    if (destination.starts_with(prefix.text)) return {prefix.kind, destination.substr(prefix.text.size())};
  }
  return {DestinationKind::kPath, destination};
}

std::string spelledDestination(DestinationKind kind, std::string_view name) {
  for (const Prefix& prefix : kPrefixes) {
    if (prefix.kind == kind) return std::string(prefix.text) + std::string(name);
  }
  // A path has no row in the table, so its name is already the whole text.
  return std::string(name);
}

}  // namespace kiv
