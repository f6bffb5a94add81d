// Printing to PDF documents (a port mapped to pdf:FOLDER), as a user meets it: kiv-c prints a
// report, and the documents it leaves are read back with poppler's pdfinfo and pdftotext.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include "catalogue_fixtures.h"
#include "harness.h"

namespace kiv::testing {
namespace {

int pages(const std::string& document) {
  const std::string info = commandOutput("pdfinfo '" + document + "' 2>/dev/null");
  const std::size_t at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

// The text with every column kept (the width of a character given); each line stands nine
// columns in, behind the page's margin.
std::string text(const std::string& document) {
  return commandOutput("pdftotext -fixed 5.9 '" + document + "' - 2>/dev/null");
}

RunOptions spoolerRun(const ScratchDirectory& dir, const std::string& report,
                      std::vector<std::pair<std::string, std::string>> environment) {
  writeStub(dir, "catalog");
  saveScreen(dir, reportTitleBoxScreen(padded("  PRINT MANUFACTURER'S CATALOGUES IN DATE ORDER", 49)));
  dir.write("setup.dat", "LPT2Y\r\n");
  dir.write("output.prn", report);
  return {.environment = std::move(environment), .keepHistory = true};
}

TEST(PdfPrinting, EachPrintoutIsANewDocumentOfPagesWhoseTextIsThePrintouts) {
  ScratchDirectory dir(false);
  ::mkdir(dir.file("printouts").c_str(), 0777);
  // The title block, 70 entries, a form feed of the report's own, two lines more.
  std::string report = reportTitleBlock(" MANUFACTURERS IN ALPHABETICAL ORDER ");
  for (int i = 1; i <= 70; ++i) report += "ENTRY " + std::to_string(i) + "\r\n";
  report += "\f\r\nAFTER THE FORM FEED\r\nLAST \xB0\xB1\xB2\r\n";
  const std::string margin(9, ' ');
  const std::string bar = repeat("═", 37);
  std::string expected = margin + "╔" + bar + "╗\n" + margin + "║ MANUFACTURERS IN ALPHABETICAL ORDER ║\n" + margin +
                         "╚" + bar + "╝\n\n\n\n";
  for (int i = 1; i <= 70; ++i) expected += margin + "ENTRY " + std::to_string(i) + "\n" + (i == 60 ? "\f" : "");
  expected += "\f" + margin + "AFTER THE FORM FEED\n" + margin + "LAST ░▒▓\n\f";

  for (int run = 1; run <= 2; ++run) {
    const RunResult result =
        runProgram(dir, "kiv-c", spoolerRun(dir, report, {{"KIV_LPT2", "pdf:" + dir.file("printouts")}}));
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(loadScreen(dir).textAt(13, 36, 15), " 100 % Complete");
  }
  // Two documents, named by the date and time, the second beside the first however fast it came.
  const std::vector<std::string> names = namesInFolder(dir.file("printouts"));
  ASSERT_EQ(names.size(), 2u);
  const std::regex named(R"(printout-\d{4}-\d\d-\d\d-\d{6}(-\d+)?\.pdf)");
  for (const std::string& name : names) {
    EXPECT_TRUE(std::regex_match(name, named)) << name;
    const std::string document = dir.file("printouts/" + name);
    EXPECT_EQ(pages(document), 3) << name;
    EXPECT_EQ(text(document), expected) << name;
  }
  EXPECT_EQ(dir.read("output.prn"), report);
}

TEST(PdfPrinting, MissingFolderShowsThePromptAndARetryMakesTheDocument) {
  ScratchDirectory dir(false);
  // The folder named from the working folder, as the hint line then says it.
  RunOptions options = spoolerRun(dir, "ONE LINE\r\n", {{"KIV_LPT2", "pdf:later"}});
  RunningProgram program(dir, "kiv-c", options);
  if (program.waitForWait(1)) {
    ::mkdir(dir.file("later").c_str(), 0777);
    program.type("k");
  }
  const RunResult result = program.finish();
  ASSERT_EQ(result.exitStatus, 0) << result.standardError;
  const ScreenFile prompt = historyScreen(dir, 1);
  EXPECT_EQ(prompt.textAt(14, 18, 47), "PRINTER ERROR : X TO EXIT : ANY KEY TO CONTINUE");
  EXPECT_EQ(prompt.textAt(13, 36, 12), " 0% Complete") << "the folder is checked before the figure runs";
  EXPECT_EQ(hintLineText(prompt), "LPT2 IS THE PDF FOLDER later : NO SUCH FOLDER : KIV_LPT2 CHANGES IT");
  EXPECT_EQ(result.standardError, "");
  const std::vector<std::string> names = namesInFolder(dir.file("later"));
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(text(dir.file("later/" + names[0])), std::string(9, ' ') + "ONE LINE\n\f");
  EXPECT_EQ(dir.read("started.log"), "catalog\n");
}

TEST(PdfPrinting, FullDiskShowsThePromptAndLeavesNoDocument) {
  ScratchDirectory dir(false);
  ::mkdir(dir.file("printouts").c_str(), 0777);
  RunOptions options = spoolerRun(dir, "ONE LINE\r\n", {{"KIV_LPT2", "pdf:printouts"}});
  // Room for the screen files, not for a document with its font.
  options.fileSizeLimit = 20000;
  options.keys = "kX";
  const RunResult result = runProgram(dir, "kiv-c", options);
  ASSERT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(loadScreen(dir).waits, 2);
  EXPECT_EQ(historyScreen(dir, 1).textAt(13, 36, 15), " 100 % Complete");
  EXPECT_EQ(hintLineText(historyScreen(dir, 1)), "LPT2 IS THE PDF FOLDER printouts : THE FILE SIZE LIMIT IS REACHED");
  EXPECT_EQ(result.standardError, "");
  EXPECT_TRUE(namesInFolder(dir.file("printouts")).empty()) << "neither a part of a document nor a temporary file";
  EXPECT_EQ(dir.read("started.log"), "catalog\n");
}

}  // namespace
}  // namespace kiv::testing
