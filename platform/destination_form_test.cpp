#include "destination_form.h"

#include <gtest/gtest.h>

namespace kiv {
namespace {

// Each prefix is its own form, the rest of the text the name (the default queue has none), and
// anything else, a text that only looks like a prefix too, a path; spelled again, each is the
// text it was read from.
TEST(DestinationForm, EachPrefixNamesItsFormAndAnythingElseIsAPath) {
  const struct {
    const char* text;
    DestinationKind kind;
    const char* name;
  } cases[] = {
      {"cups:office", DestinationKind::kPdfJobs, "office"},
      {"cups:", DestinationKind::kPdfJobs, ""},
      {"cups-text:office", DestinationKind::kTextJobs, "office"},
      {"cups-raw:office", DestinationKind::kRawJobs, "office"},
      {"pdf:printouts", DestinationKind::kPdfFolder, "printouts"},
      {"pdf:", DestinationKind::kPdfFolder, ""},
      {"pdf:cups:x", DestinationKind::kPdfFolder, "cups:x"},
      {"/dev/lp0", DestinationKind::kPath, "/dev/lp0"},
      {"printer-lpt1.txt", DestinationKind::kPath, "printer-lpt1.txt"},
      {"CUPS:office", DestinationKind::kPath, "CUPS:office"},
      {"cups-pdf:office", DestinationKind::kPath, "cups-pdf:office"},
      {"", DestinationKind::kPath, ""},
  };
  for (const auto& c : cases) {
    const DestinationForm form = formOf(c.text);
    EXPECT_EQ(form.kind, c.kind) << c.text;
    EXPECT_EQ(form.name, c.name) << c.text;
    EXPECT_EQ(spelledDestination(form.kind, form.name), c.text) << c.text;
  }
}

}  // namespace
}  // namespace kiv
