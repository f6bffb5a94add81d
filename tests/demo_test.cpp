// A fresh ./run-demo in a real terminal: the setup it starts with prints at once, into the demo
// folder, as text on LPT1 and as PDF documents on LPT2, as the demo's own printer settings say and
// the printers screen shows; the menu says where each printout went.
#include <gtest/gtest.h>

#include <filesystem>

#include "harness.h"
#include "scratch_directory.h"
#include "tmux_session.h"

namespace kiv::testing {
namespace {

// A document is written under a hidden temporary name and then takes its own: the folder holds
// the finished document once it holds nothing else.
std::vector<std::string> documentsIn(const std::string& folder) {
  std::vector<std::string> names;
  if (!std::filesystem::exists(folder)) return names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  return names;
}

void search(TmuxSession& tmux, const std::string& text, int found) {
  tmux.sendKeys("D");
  ASSERT_TRUE(tmux.waitForText("SEARCH FOR")) << tmux.text();
  tmux.type(text);
  tmux.sendKeys("Enter");
  ASSERT_TRUE(tmux.waitForText("RECORD :")) << tmux.text();
  for (int i = 0; i < found; ++i) tmux.sendKeys("k");
  ASSERT_TRUE(tmux.waitForText("Print Selected Records ?")) << tmux.text();
  tmux.sendKeys("y");
}

TEST(Demo, AFreshDemoPrintsASearchIntoTheDemoFolderAsTextAndAsPdf) {
  ScratchDirectory dir(false);
  const std::string demo = dir.file("demo");
  const std::string catalogue = readWholeFile(std::string(KIV_SOURCE_DIR) + "/demo-data/catalog.dat");
  int found = 0;
  for (std::size_t at = 0; (at = catalogue.find("PUMPS", at)) != std::string::npos; ++found) {
    at = catalogue.find('\n', at);
  }
  ASSERT_GT(found, 0);
  TmuxSession tmux("KIV_DEMO_DIR='" + demo + "' KIV_DEMO_PROGRAMS='" + binDirectory() + "' '" +
                   std::string(KIV_SOURCE_DIR) + "/run-demo'; sleep 600");
  ASSERT_TRUE(tmux.waitForText("PRESS THE KEY OF A MENU ENTRY")) << tmux.text();
  // What the demo says of its printers before the menu comes, it leaves in the folder too.
  EXPECT_NE(readWholeFile(demo + "/PRINTERS.txt").find("iconv -f CP437 -t UTF-8"), std::string::npos);

  // The setup of a fresh demo selects LPT1: the printout goes to the text file.
  search(tmux, "pumps", found);
  ASSERT_TRUE(waitUntil([&] { return readWholeFile(demo + "/printer-lpt1.txt").ends_with("\f\r\n"); })) << tmux.text();
  // The prompt shows under the search's screens too: the menu itself is awaited, with its word of
  // the printout.
  const std::string lines = std::to_string(6 + 5 * found);
  ASSERT_TRUE(waitUntil([&] {
    return tmux.showsTheMainMenu("SELECTED RECORDS WENT TO LPT1 = printer-lpt1.txt : " + lines + " LINES");
  })) << tmux.text();
  EXPECT_EQ(readWholeFile(demo + "/printer-lpt1.txt"), readWholeFile(demo + "/output.prn") + "\f\r\n");
  EXPECT_EQ(tmux.text().find("BAD OR MISSING SETUP FILE"), std::string::npos);

  // The printers screen shows where the demo's own settings lead the ports.
  tmux.sendKeys("P");
  ASSERT_TRUE(tmux.waitForText("PRINTERS : WHERE EACH PORT LEADS")) << tmux.text();
  const std::string screen = tmux.text();
  for (const char* shown :
       {"A   LPT1  printer-lpt1.txt", "B   LPT2  THE PDF FOLDER printouts", "C   COM1  printer-com1.txt",
        "D   COM2  printer-com2.txt", "SET ON THIS SCREEN", "SETUP CHOOSES LPT1"}) {
    EXPECT_NE(screen.find(shown), std::string::npos) << shown << "\n" << screen;
  }
  tmux.sendKeys("X");
  ASSERT_TRUE(waitUntil([&] { return tmux.showsTheMainMenu(); })) << tmux.text();

  // LPT2 makes a PDF document of the next printout.
  tmux.sendKeys("I");
  ASSERT_TRUE(tmux.waitForText("PROGRAM SETUP")) << tmux.text();
  ASSERT_TRUE(choosePrinterPort(tmux, "B")) << tmux.text();
  tmux.sendKeys("X");
  ASSERT_TRUE(waitUntil([&] { return tmux.showsTheMainMenu(); })) << tmux.text();
  search(tmux, "pumps", found);
  ASSERT_TRUE(waitUntil([&] {
    const std::vector<std::string> documents = documentsIn(demo + "/printouts");
    return documents.size() == 1 && !documents[0].starts_with(".");
  })) << tmux.text();
  const std::string document = "printouts/" + documentsIn(demo + "/printouts")[0];
  EXPECT_TRUE(document.ends_with(".pdf"));
  // The document's name is shortened from its front to fit the prompt line.
  ASSERT_TRUE(waitUntil([&] {
    return tmux.showsTheMainMenu("SELECTED RECORDS WENT TO LPT2 = ..." + document.substr(document.size() - 27) +
                                 " : 1 PAGE");
  })) << tmux.text();
  EXPECT_EQ(readWholeFile(demo + "/printer-lpt1.txt"), readWholeFile(demo + "/output.prn") + "\f\r\n")
      << "one printout there";
}

}  // namespace
}  // namespace kiv::testing
