// The record editor of the menu program as its user meets it: the product help while the product
// types are typed, finding records by their names in either case and stepping both ways, and
// what an amendment keeps of the old line.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>

#include "catalogue_fixtures.h"
#include "harness.h"

namespace kiv::testing {
namespace {

const std::string kDown = "\x1b[B", kUp = "\x1b[A", kPageUp = "\x1b[5~", kLeft = "\x1b[D";
const std::string kAcme = catalogueRecord("ACME ENGINEERING LTD", "VALVES, PUMPS");

// The product types list as kiv-j leaves it: a type in small letters, one with a small u umlaut.
const std::string kHelpFile = helpLine("ABRASIVES") + helpLine("BOLTS") + helpLine("BEARINGS") +
                              helpLine("BOLT CUTTERS") + helpLine("bolts and nuts") + helpLine("B\x81RSTEN") +
                              helpLine("CASTINGS");

// A list of 30,000 product types, "PART 00000" to "PART 29999".
std::string longHelpFile() {
  std::string file;
  char text[16];
  for (int i = 0; i < 30000; ++i) {
    std::snprintf(text, sizeof text, "PART %05d", i);
    file += helpLine(text);
  }
  return file;
}

// The first key wait of the run with the cursor on the row (the first wait of a field).
std::optional<ScreenFile> firstWaitOnRow(const ScratchDirectory& dir, long waits, int row) {
  for (int wait = 1; wait <= waits; ++wait) {
    ScreenFile screen = historyScreen(dir, wait);
    if (screen.cursorShown && screen.cursorRow == row) return screen;
  }
  return std::nullopt;
}

// The last key wait with the cursor on the row (the product types field as the user left it).
std::optional<ScreenFile> lastWaitOnRow(const ScratchDirectory& dir, long waits, int row) {
  std::optional<ScreenFile> found;
  for (int wait = 1; wait <= waits; ++wait) {
    ScreenFile screen = historyScreen(dir, wait);
    if (screen.cursorShown && screen.cursorRow == row) found = screen;
  }
  return found;
}

const std::string kHelpHint = " DOWN AND UP CHOOSE A PRODUCT TYPE : ENTER TAKES IT : ESC LEAVES ";
const std::string kNoList = " NO PRODUCT HELP LIST YET : MENU ENTRY H BUILDS IT ";
const std::string kTypingHint = " TYPE EACH FIELD AND PRESS ENTER : ESC LEAVES WITHOUT A CHANGE ";

// The box's bottom line, with how many more match in its middle.
std::string boxBottom(const std::string& caption = "") {
  const int left = (37 - static_cast<int>(caption.size())) / 2;
  return "╚" + repeat("═", left - 1) + caption + repeat("═", 37 - left - static_cast<int>(caption.size()) - 1) + "╝";
}
const std::string kBox = boxBottom();

// The box's place above the record box (rows 1 to 13, columns 33-69) at a wait.
std::string boxAt(const ScreenFile& screen) {
  std::string shown;
  for (int row = 1; row <= 13; ++row) shown += screen.textAt(row, 33, 37) + "\n";
  return shown;
}

std::string withoutTrailingBlanks(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The letters a-z of the text as capitals, as the field shows what is typed.
std::string capitals(std::string text) {
  for (char& c : text) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  return text;
}

// The types that the box lists at a wait, from its first line to its last.
std::vector<std::string> boxLines(const ScreenFile& screen) {
  std::vector<std::string> lines;
  for (int row = 2; row <= 12; ++row) {
    if (screen.textAt(row, 33, 1) == "║" && screen.textAt(row, 69, 1) == "║") {
      lines.push_back(withoutTrailingBlanks(screen.textAt(row, 34, 35)));
    }
  }
  return lines;
}

// The cells of the record box and its shadow (rows 14 to 20) that differ between two screens.
std::string recordBoxDifferences(const ScreenFile& expected, const ScreenFile& actual) {
  ScreenFile same = actual;
  for (int row = 1; row <= 25; ++row) {
    if (row >= 14 && row <= 20) continue;
    const auto r = static_cast<std::size_t>(row - 1);
    same.text[r] = expected.text[r];
    same.foregrounds[r] = expected.foregrounds[r];
    same.backgrounds[r] = expected.backgrounds[r];
  }
  return differences(expected, same);
}

// The first key wait after the product types field shows the text (the form's first wait with
// the cursor on row 16 behind it).
std::optional<int> waitShowingTypes(const ScratchDirectory& dir, long waits, const std::string& text) {
  for (int wait = 1; wait <= waits; ++wait) {
    const ScreenFile screen = historyScreen(dir, wait);
    if (screen.cursorShown && screen.cursorRow == 16 && screen.cursorColumn == 34 + static_cast<int>(text.size()) &&
        screen.textAt(16, 34, static_cast<int>(text.size())) == text) {
      return wait;
    }
  }
  return std::nullopt;
}

TEST(ProductHelp, OffersTheListWhileTheProductTypesAreTyped) {
  const std::string rest = "0121\r1\r2000\r";  // the fields after the product types
  const struct {
    const char* label;
    std::string setup;
    std::optional<std::string> helpFile;
    std::string types;                 // the keys typed in the product types field, Enter included
    std::optional<std::string> saved;  // the product types saved; none: nothing saved
    std::string hint;                  // on the hint line while the field was typed last
    std::string box;                   // on the box's bottom line then ("" for no box)
    std::string lit;                   // the entry highlighted then, if any
  } cases[] = {
      {"help off: Down does nothing", "LPT1N", kHelpFile, "bo" + kDown + "\r", "BO", kTypingHint, "", ""},
      {"help on, no list", "LPT1Y", std::nullopt, "bo" + kDown + "\r", "BO", kNoList, "", ""},
      {"help on, an empty list", "LPT1Y\r\n", "", "bo" + kDown + "\r", "BO", kNoList, "", ""},
      {"the last line of setup.dat decides", "LPT1Y\r\nCOM2N\r\n", kHelpFile, "bo" + kDown + "\r", "BO", kTypingHint,
       "", ""},
      {"Down highlights the first match, Enter takes it", "LPT1Y", kHelpFile, "bo" + kDown + "\r", "BOLTS", kHelpHint,
       kBox, "BOLTS"},
      {"Down twice: the next match", "COM2Y", kHelpFile, "bo" + kDown + kDown + "\r", "BOLT CUTTERS", kHelpHint, kBox,
       "BOLT CUTTERS"},
      {"Down past the last stays on it", "LPT1Y", kHelpFile, "bo" + kDown + kDown + kDown + kDown + kDown + "\r",
       "bolts and nuts", kHelpHint, kBox, "bolts and nuts"},
      {"Up goes back", "LPT1Y", kHelpFile, "bo" + kDown + kDown + kUp + "\r", "BOLTS", kHelpHint, kBox, "BOLTS"},
      {"Up from the first leaves the list: Enter takes the text", "LPT1Y", kHelpFile, "bo" + kDown + kUp + "\r", "BO",
       kHelpHint, kBox, ""},
      {"Enter without a highlight", "LPT1Y", kHelpFile, "bo\r", "BO", kHelpHint, kBox, ""},
      {"typing after a highlight edits and lists anew", "LPT1Y", kHelpFile, "bo" + kDown + "lts \r", "BOLTS ",
       kHelpHint, kBox, ""},
      {"an editing key drops the highlight", "LPT1Y", kHelpFile, "bol" + kDown + kLeft + "\r", "BOL", kHelpHint, kBox,
       ""},
      {"Escape with a highlight drops it", "LPT1Y", kHelpFile, "bo" + kDown + "\x1b\r", "BO", kHelpHint, kBox, ""},
      {"Escape without one leaves the editor", "LPT1Y", kHelpFile, "bo" + kDown + "\x1b\x1b", std::nullopt, kHelpHint,
       kBox, ""},
      {"a prefix in small letters, trailing blank ignored; the type saved as the list holds it", "LPT1Y", kHelpFile,
       "bolts " + kDown + kDown + "\r", "bolts and nuts", kHelpHint, kBox, "bolts and nuts"},
      {"code page 437 letters compared in capitals", "LPT1Y", kHelpFile, "b\x81" + kDown + "\r", "B\x81RSTEN",
       kHelpHint, kBox, "BüRSTEN"},
      {"no match, no box", "LPT1Y", kHelpFile, "zinc" + kDown + "\r", "ZINC", kHelpHint, "", ""},
      {"30,000 lines: as many as fit, how many more", "LPT1Y", longHelpFile(), "part 0\r", "PART 0", kHelpHint,
       boxBottom(" 9989 MORE "), ""},
      {"30,000 lines: the highlight scrolls the list", "LPT1Y", longHelpFile(),
       "part 0" +
           [] {
             std::string downs;
             for (int i = 0; i < 13; ++i) downs += kDown;
             return downs;
           }() +
           "\r",
       "PART 00012", kHelpHint, boxBottom(" 9989 MORE "), "PART 00012"},
      {"30,000 lines: a narrow prefix", "LPT1Y", longHelpFile(), "PART 2999" + kDown + kDown + "\r", "PART 29991",
       kHelpHint, kBox, "PART 29991"},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir(false);
    dir.write("catalog.dat", kAcme + "\r\n");
    dir.write("setup.dat", c.setup);
    if (c.helpFile) dir.write("records.hlp", *c.helpFile);
    const ProgramRun run = runMenu(dir, "Anew\r" + c.types + rest);
    ASSERT_EQ(dir.read("started.log"), "kiv-e\n") << c.label << run.result.standardError;
    const std::string after =
        c.saved ? kAcme + "\r\n" + catalogueRecord("NEW", *c.saved, "0121", "JANUARY..", "2000") + "\r\n"
                : kAcme + "\r\n";
    EXPECT_EQ(dir.read("catalog.dat"), after) << c.label;
    const std::optional<ScreenFile> typing = lastWaitOnRow(dir, run.screen.waits, 16);
    ASSERT_TRUE(typing) << c.label;
    EXPECT_NE(typing->row(21).find(c.hint), std::string::npos) << c.label << "\n" << typing->row(21);
    // The box stands above the record box: the name typed and the record box's top stay in sight.
    EXPECT_EQ(typing->textAt(15, 34, 3), "NEW") << c.label << "\n" << boxAt(*typing);
    EXPECT_EQ(typing->coloursAt(15, 34, 35), "1/6") << c.label;
    EXPECT_EQ(typing->textAt(14, 33, 1), "═") << c.label << "\n" << boxAt(*typing);
    if (c.box.empty()) {
      EXPECT_EQ(typing->textAt(13, 33, 37), std::string(37, ' ')) << c.label << "\n" << boxAt(*typing);
    } else {
      EXPECT_EQ(typing->textAt(13, 33, 37), c.box) << c.label << "\n" << boxAt(*typing);
    }
    if (!c.lit.empty()) {
      bool found = false;
      for (int row = 2; row <= 12; ++row) {
        if (typing->coloursAt(row, 34, 35) == "14/1") {
          found = true;
          EXPECT_EQ(typing->textAt(row, 34, 35).rfind(c.lit, 0), 0u) << c.label << typing->textAt(row, 34, 35);
        }
      }
      EXPECT_TRUE(found) << c.label << ": nothing highlighted\n" << boxAt(*typing);
    }
    // The field is never covered: it shows what was typed, over its mask.
    EXPECT_EQ(typing->coloursAt(16, 33, 1), "0/6") << c.label;
  }
}

TEST(ProductHelp, TheBoxListsTheMatchesInTheFilesOrderAndGoesWhole) {
  const std::string rest = "0121\r1\r2000\r";
  ScratchDirectory dir(false);
  dir.write("catalog.dat", kAcme + "\r\n");
  dir.write("setup.dat", "LPT1Y\r\n");
  dir.write("records.hlp", kHelpFile);
  const ProgramRun run = runMenu(dir, "Anew\rb" + kDown + kDown + "\r" + rest);
  // The screen after "b": every type that begins with B, in the list's order, right above the
  // record box.
  const ScreenFile typed = historyScreen(dir, 7);
  const std::vector<std::string> box = {"╔══════════ PRODUCT HELP ═══════════╗",
                                        "║BOLTS                              ║",
                                        "║BEARINGS                           ║",
                                        "║BOLT CUTTERS                       ║",
                                        "║bolts and nuts                     ║",
                                        "║BüRSTEN                            ║",
                                        kBox};
  for (std::size_t i = 0; i < box.size(); ++i) {
    EXPECT_EQ(typed.textAt(7 + static_cast<int>(i), 33, 37), box[i]) << i << "\n" << boxAt(typed);
    EXPECT_EQ(typed.coloursAt(7 + static_cast<int>(i), 33, 37), "0/6") << i;
  }
  // Above the box the form stands as it was.
  const ScreenFile before = historyScreen(dir, 5);  // the name field, before the product types
  for (int row = 1; row <= 6; ++row) EXPECT_EQ(typed.row(row), before.row(row)) << row;
  // The second Down lit the second entry.
  const ScreenFile lit = historyScreen(dir, 9);
  EXPECT_EQ(lit.coloursAt(9, 34, 35), "14/1");
  EXPECT_EQ(lit.coloursAt(8, 34, 35), "0/6");
  EXPECT_EQ(dir.read("catalog.dat"),
            kAcme + "\r\n" + catalogueRecord("NEW", "BEARINGS", "0121", "JANUARY..", "2000") + "\r\n");

  // The telephone field's screen is the one of a run without help that typed the same type.
  ScratchDirectory plain(false);
  plain.write("catalog.dat", kAcme + "\r\n");
  const ProgramRun without = runMenu(plain, "Anew\rbearings\r" + rest);
  const std::optional<ScreenFile> phone = firstWaitOnRow(dir, run.screen.waits, 17);
  const std::optional<ScreenFile> plainPhone = firstWaitOnRow(plain, without.screen.waits, 17);
  ASSERT_TRUE(phone && plainPhone);
  EXPECT_EQ(differences(*plainPhone, *phone), "");
  EXPECT_NE(phone->row(21).find(kTypingHint), std::string::npos) << phone->row(21);
}

// Each type is listed once, where its first line stands, as the box compares lines: in the
// capitals of code page 437, without trailing blanks, as far as the field holds. "N MORE" counts
// types, not lines.
TEST(ProductHelp, EachTypeIsListedOnceWhereItsFirstLineStands) {
  const std::string cutter(40, 'C');  // two lines alike in the 35 characters of the field
  std::string fourteen;               // fourteen types, each twice, the second time after the others
  for (int round = 0; round < 2; ++round) {
    for (char c = 'A'; c <= 'N'; ++c) fourteen += helpLine(std::string("B") + c + " TYPE");
  }
  const struct {
    const char* label;
    std::string helpFile;
    std::vector<std::string> listed;  // the box's lines after "b"
    std::string bottom;
  } cases[] = {
      {"the same type again, in small letters, with blanks behind it",
       helpLine("BOLTS") + helpLine("BEARINGS") + helpLine("bolts") + "BOLTS\r\n" + helpLine("BEARINGS") + "BOLTS" +
           std::string(50, ' ') + "\r\n" + helpLine("BOLT CUTTERS"),
       {"BOLTS", "BEARINGS", "BOLT CUTTERS"},
       kBox},
      {"code page 437 letters in both cases are one type",
       helpLine("b\x81rsten") + helpLine("B\x9aRSTEN"),
       {"bürsten"},
       kBox},
      {"alike as far as the field holds",
       "B" + cutter + "1\r\nB" + cutter + "2\r\n",
       {"B" + cutter.substr(0, 34)},
       kBox},
      {"blank lines are no type", "\r\n" + helpLine("") + helpLine("BOLTS") + "\r\n", {"BOLTS"}, kBox},
      {"the more counted in types",
       fourteen,
       {"BA TYPE", "BB TYPE", "BC TYPE", "BD TYPE", "BE TYPE", "BF TYPE", "BG TYPE", "BH TYPE", "BI TYPE", "BJ TYPE",
        "BK TYPE"},
       boxBottom(" 3 MORE ")},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir(false);
    dir.write("catalog.dat", kAcme + "\r\n");
    dir.write("setup.dat", "LPT1Y\r\n");
    dir.write("records.hlp", c.helpFile);
    const ProgramRun run = runMenu(dir, "Anew\rb" + kDown + "\r\x1b");
    const std::optional<int> wait = waitShowingTypes(dir, run.screen.waits, "B");
    ASSERT_TRUE(wait) << c.label << run.result.standardError;
    const ScreenFile typed = historyScreen(dir, *wait);
    EXPECT_EQ(boxLines(typed), c.listed) << c.label << "\n" << boxAt(typed);
    EXPECT_EQ(typed.textAt(13, 33, 37), c.bottom) << c.label;
    // Down and Enter take the first type as the box shows it.
    const std::optional<ScreenFile> taken = firstWaitOnRow(dir, run.screen.waits, 17);
    ASSERT_TRUE(taken) << c.label;
    EXPECT_EQ(withoutTrailingBlanks(taken->textAt(16, 34, 35)), c.listed.front()) << c.label;
    // records.hlp stays as it was.
    EXPECT_EQ(dir.read("records.hlp"), c.helpFile) << c.label;
  }
}

// A long list of whole-width types, each twice: every type is kept, the last as well as the first,
// and counted once.
TEST(ProductHelp, FortyThousandTypesEachTwiceAreKeptAndCountedOnce) {
  std::string helpFile;
  char type[40];
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 40000; ++i) {
      std::snprintf(type, sizeof type, "B%05d TYPE OF THE WIDEST KIND MADE", i);
      helpFile += helpLine(type);
    }
  }
  const struct {
    std::string typed;
    std::vector<std::string> listedFirst;  // the first lines of the box
    std::string bottom;
  } cases[] = {
      {"b", {"B00000 TYPE OF THE WIDEST KIND MADE", "B00001 TYPE OF THE WIDEST KIND MADE"}, boxBottom(" 39989 MORE ")},
      {"b39999", {"B39999 TYPE OF THE WIDEST KIND MADE"}, kBox},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir(false);
    dir.write("catalog.dat", kAcme + "\r\n");
    dir.write("setup.dat", "LPT1Y\r\n");
    dir.write("records.hlp", helpFile);
    const ProgramRun run = runMenu(dir, "Anew\r" + c.typed + kDown + "\r\r\r\r");
    const std::optional<int> wait = waitShowingTypes(dir, run.screen.waits, capitals(c.typed));
    ASSERT_TRUE(wait) << c.typed << run.result.standardError;
    const ScreenFile typed = historyScreen(dir, *wait);
    const std::vector<std::string> listed = boxLines(typed);
    ASSERT_GE(listed.size(), c.listedFirst.size()) << c.typed << "\n" << boxAt(typed);
    EXPECT_EQ(std::vector<std::string>(listed.begin(), listed.begin() + static_cast<long>(c.listedFirst.size())),
              c.listedFirst)
        << c.typed;
    EXPECT_EQ(typed.textAt(13, 33, 37), c.bottom) << c.typed;
    EXPECT_EQ(dir.read("catalog.dat"),
              kAcme + "\r\n" + catalogueRecord("NEW", c.listedFirst.front(), "", "?????????", "????") + "\r\n")
        << c.typed;
  }
}

// Lines far longer than a type (up to the longest line a file of the suite may hold) are cut to
// the field: they are matched and taken by their first 35 characters, and the rest costs nothing.
TEST(ProductHelp, VeryLongLinesAreMatchedAndTakenByWhatTheFieldHolds) {
  const std::string zinc = "ZINC PLATED FASTENERS, FIXINGS, NUT";
  const std::string zebra = "ZEBRA CROSSING BEACONS AND BOLLARDS";
  ASSERT_EQ(zinc.size(), 35u);
  ASSERT_EQ(zebra.size(), 35u);
  const std::string helpFile = helpLine("ALPHA") + zinc + std::string(300000, 'x') + "\r\n" + zinc +
                               std::string(200000, 'y') + "\r\n" + zebra + std::string(1024 * 1024 - 35, 'z') + "\r\n" +
                               helpLine("ZIRCONIA");
  const struct {
    std::string typed;
    std::vector<std::string> listed;
    std::string saved;
  } cases[] = {
      {"z", {zinc, zebra, "ZIRCONIA"}, zinc},
      {"zeb", {zebra}, zebra},
      // The whole field typed matches the long line still.
      {"zinc plated fasteners, fixings, nut", {zinc}, zinc},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir(false);
    dir.write("catalog.dat", kAcme + "\r\n");
    dir.write("setup.dat", "LPT1Y\r\n");
    dir.write("records.hlp", helpFile);
    const ProgramRun run = runMenu(dir, "Anew\r" + c.typed + kDown + "\r\r\r\r");
    ASSERT_EQ(dir.read("started.log"), "kiv-e\n") << c.typed << run.result.standardError;
    const std::optional<int> wait = waitShowingTypes(dir, run.screen.waits, capitals(c.typed));
    ASSERT_TRUE(wait) << c.typed;
    EXPECT_EQ(boxLines(historyScreen(dir, *wait)), c.listed) << c.typed << "\n" << boxAt(historyScreen(dir, *wait));
    EXPECT_EQ(dir.read("catalog.dat"),
              kAcme + "\r\n" + catalogueRecord("NEW", c.saved, "", "?????????", "????") + "\r\n")
        << c.typed;
  }
}

// On the demo's catalogue, after a record that took its type from the help: records.hlp, as H
// makes it, holds that type twice, the box once; and the name just typed stands as it would
// without help, cell for cell.
TEST(ProductHelp, OnTheDemoNoTypeShowsTwiceAndTheNameStaysInSight) {
  const std::string bolts = "BOLTS, NUTS, WASHERS, RIVETS";
  ScratchDirectory made(false);
  made.write("catalog.dat", readWholeFile(std::string(KIV_SOURCE_DIR) + "/demo-data/catalog.dat"));
  made.write("setup.dat", "LPT1Y\r\n");
  // The help as H builds it, then a record whose type is taken from it, then the help built again.
  writeStub(made, "catalog");
  ASSERT_EQ(runProgram(made, "kiv-h", {.keys = "\x1bN"}).exitStatus, 0);
  std::remove(made.file("catalog").c_str());
  runMenu(made, "Abolton bolt co\rbol" + kDown + "\r\r\r\r");
  ASSERT_NE(made.read("catalog.dat").find(catalogueRecord("BOLTON BOLT CO", bolts, "", "?????????", "????")),
            std::string::npos);
  writeStub(made, "catalog");
  ASSERT_EQ(runProgram(made, "kiv-h", {.keys = "\x1bN"}).exitStatus, 0);
  const std::string helpFile = made.read("records.hlp");
  ASSERT_NE(helpFile.find(helpLine(bolts)), helpFile.rfind(helpLine(bolts))) << "records.hlp holds it once";

  // The same keys with help on and off.
  const std::string keys = "Anew\rb\x1b\x1b";
  ScreenFile shown[2];
  for (const bool help : {true, false}) {
    ScratchDirectory dir(false);
    dir.write("catalog.dat", made.read("catalog.dat"));
    dir.write("records.hlp", helpFile);
    dir.write("setup.dat", help ? "LPT1Y\r\n" : "LPT1N\r\n");
    const ProgramRun run = runMenu(dir, keys);
    const std::optional<int> wait = waitShowingTypes(dir, run.screen.waits, "B");
    ASSERT_TRUE(wait) << help << run.result.standardError;
    shown[help ? 0 : 1] = historyScreen(dir, *wait);
  }
  const std::vector<std::string> listed = boxLines(shown[0]);
  EXPECT_EQ(listed, (std::vector<std::string>{"BALL BEARINGS, ROLLER BEARINGS", "BEAKERS, FLASKS, PIPETTES",
                                              "BELT CONVEYORS, ROLLERS", bolts, "BOILERS, RADIATORS, VALVES"}))
      << boxAt(shown[0]);
  EXPECT_EQ(recordBoxDifferences(shown[1], shown[0]), "");
  EXPECT_EQ(shown[0].textAt(15, 34, 3), "NEW");
}

TEST(ProductHelp, AmendingOffersItToo) {
  ScratchDirectory dir(false);
  dir.write("catalog.dat", kAcme + "\r\n");
  dir.write("setup.dat", "LPT2Y");
  dir.write("records.hlp", kHelpFile);
  // The old types are listed against: none begins so. Erased, "c" lists CASTINGS.
  std::string erase;
  for (int i = 0; i < 13; ++i) erase += "\x7f";
  const ProgramRun run = runMenu(dir, "Cacme\r\r\r" + erase + "c" + kDown + "\r\r\r\r");
  EXPECT_EQ(dir.read("catalog.dat"), catalogueRecord("ACME ENGINEERING LTD", "CASTINGS") + "\r\n")
      << run.result.standardError;
}

// A list that cannot be read is no list; the field works and the record is saved.
TEST(ProductHelp, AListThatCannotBeReadIsNoList) {
  ScratchDirectory dir(false);
  dir.write("catalog.dat", kAcme + "\r\n");
  dir.write("setup.dat", "LPT1Y");
  std::filesystem::create_directory(dir.file("records.hlp"));
  const ProgramRun run = runMenu(dir, "Anew\rbo" + kDown + "\r\r\r\r");
  EXPECT_EQ(dir.read("started.log"), "kiv-e\n") << run.result.standardError;
  EXPECT_EQ(dir.read("catalog.dat"), kAcme + "\r\n" + catalogueRecord("NEW", "BO", "", "?????????", "????") + "\r\n");
  const std::optional<ScreenFile> typing = lastWaitOnRow(dir, run.screen.waits, 16);
  ASSERT_TRUE(typing);
  EXPECT_NE(typing->row(21).find(kNoList), std::string::npos) << typing->row(21);
}

// Names stored in small letters or with a small u umlaut (as old files hold them) are found by
// either spelling, and stepping goes both ways.
TEST(RecordEditor, FindsNamesInEitherCaseAndStepsBothWays) {
  const std::string small = catalogueRecord("acme tools", "hammers", "tel 0121", "june.....", "2010");
  const std::string mueller = catalogueRecord("M\x81LLER GMBH", "PUMPS");
  const std::string muellerAg = catalogueRecord("M\x9aLLER AG", "VALVES");
  const std::string other = catalogueRecord("ZENITH", "DRILLS");
  const std::vector<std::string> lines = {kAcme, small, mueller, other, muellerAg};
  // Deletes the record the keys lead to; the catalogue then lacks that one line.
  const struct {
    const char* label;
    std::string keys;  // from the find text to the record taken
    std::size_t deleted;
    std::string shown;  // the hint while the record taken was shown
  } cases[] = {
      {"small letters find small letters and capitals", "acme\r \r", 1, "RECORD :  2  of  2 "},
      {"capitals find small letters", "TOOLS\r\r", 1, "RECORD :  1  of  1 "},
      {"a small u umlaut finds both spellings", "m\x81ller\r \r", 4, "RECORD :  2  of  2 "},
      {"a capital one too", "M\x9aLLER g\r\r", 2, "RECORD :  1  of  1 "},
      {"Up steps back", "m\r  " + kUp + "\r", 1, "RECORD :  2  of  4 "},
      {"Up from the first shows the last", "m\r" + kUp + "\r", 4, "RECORD :  4  of  4 "},
      {"Page Up twice from the first", "m\r" + kPageUp + kPageUp + "\r", 2, "RECORD :  3  of  4 "},
      {"Up after stepping past the last", "m\r    " + kUp + "\r", 4, "RECORD :  4  of  4 "},
      {"Left and Down step forward", "m\r" + kLeft + kDown + "\r", 2, "RECORD :  3  of  4 "},
      {"Up with a single match", "tools\r" + kUp + kUp + "\r", 1, "RECORD :  1  of  1 "},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir(false);
    dir.write("catalog.dat", catalogueFile(lines));
    const ProgramRun run = runMenu(dir, "B" + c.keys + "y");
    ASSERT_EQ(dir.read("started.log"), "kiv-e\n") << c.label << run.result.standardError;
    std::vector<std::string> left = lines;
    left.erase(left.begin() + static_cast<long>(c.deleted));
    EXPECT_EQ(dir.read("catalog.dat"), catalogueFile(left)) << c.label;
    // The record taken, at its wait: before the question's and the menu's.
    const ScreenFile taken = historyScreen(dir, static_cast<int>(run.screen.waits) - 2);
    EXPECT_NE(taken.row(21).find(c.shown), std::string::npos) << c.label << "\n" << taken.row(21);
  }
}

TEST(RecordEditor, AmendingKeepsWhatTheUserDidNotChange) {
  const std::string small = catalogueRecord("M\x81ller gmbh", "valves, pumps", "tel 0121", "march....", "1994");
  const struct {
    const char* label;
    std::string line;
    std::string keys;  // after the record is taken
    std::string after;
  } cases[] = {
      {"untouched fields keep their bytes; a month in small letters becomes its word", small, "\r\r\r\r\r",
       catalogueRecord("M\x81ller gmbh", "valves, pumps", "tel 0121", "MARCH....", "1994")},
      {"only the year changed", small,
       "\r\r\r\r\x7f\x7f"
       "95\r",
       catalogueRecord("M\x81ller gmbh", "valves, pumps", "tel 0121", "MARCH....", "1995")},
      {"what is typed into an old field is in capitals, the rest stays", small, "\x1b[F ag\r\r\r\r\r",
       catalogueRecord("M\x81ller gmbh AG", "valves, pumps", "tel 0121", "MARCH....", "1994")},
      {"a line of 102 characters keeps its last four", kAcme + "XTRA",
       "\r\r\x7f\x7f\x7f\x7f"
       "9999\r\r\r",
       catalogueRecord("ACME ENGINEERING LTD", "VALVES, PUMPS", "0121 496 9999") + "XTRA"},
      {"a line far longer keeps all past the 98th", kAcme + std::string(300, 'x') + "\x81", "\r\r\r\r\r",
       kAcme + std::string(300, 'x') + "\x81"},
      {"a short line is filled to 98", "SHORT", "\r\r\r\r\r", catalogueRecord("SHORT", "", "", "?????????", "????")},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir(false);
    dir.write("catalog.dat", catalogueFile({catalogueRecord("OTHER", "T"), c.line}));
    const ProgramRun run = runMenu(dir, std::string("C") + c.line.substr(0, 3) + "\r\r" + c.keys);
    ASSERT_EQ(dir.read("started.log"), "kiv-e\n") << c.label << run.result.standardError;
    EXPECT_EQ(dir.read("catalog.dat"), catalogueFile({catalogueRecord("OTHER", "T"), c.after})) << c.label;
  }
}

TEST(RecordEditor, ARecordOfBlanksIsRefused) {
  const std::string refusal = " A RECORD OF BLANKS IS NOT SAVED : TYPE ITS NAME, OR ESC LEAVES ";
  const std::string before = catalogueFile({kAcme});
  const struct {
    const char* label;
    std::string keys;
    std::string after;
  } cases[] = {
      {"five Enters, then Escape", "A\r\r\r\r\r\x1b", before},
      {"question marks are no month or year either", "A   \r \r\r?????????\r????\r\x1b", before},
      {"refused, then a name", "A\r\r\r\r\rnew\r\r\r\r\r",
       before + catalogueRecord("NEW", "", "", "?????????", "????") + "\r\n"},
      {"an amendment to blanks",
       "Cacme\r\r" + std::string(20, '\x7f') + "\r" + std::string(13, '\x7f') + "\r" + std::string(13, '\x7f') + "\r" +
           std::string(5, '\x7f') + "\r" + std::string(4, '\x7f') + "\r\x1b",
       before},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir(false);
    dir.write("catalog.dat", before);
    const ProgramRun run = runMenu(dir, c.keys);
    ASSERT_EQ(dir.read("started.log"), "kiv-e\n") << c.label << run.result.standardError;
    EXPECT_EQ(dir.read("catalog.dat"), c.after) << c.label;
    // After the refusal the name field is typed again, the hint saying why.
    bool refused = false;
    for (int wait = 1; wait <= run.screen.waits; ++wait) {
      const ScreenFile screen = historyScreen(dir, wait);
      if (screen.row(21).find(refusal) != std::string::npos) {
        refused = true;
        EXPECT_EQ(screen.cursorRow, 15) << c.label;
        EXPECT_GE(screen.beeps, 1) << c.label;
        break;
      }
    }
    EXPECT_TRUE(refused) << c.label;
  }
}

}  // namespace
}  // namespace kiv::testing
