// catalog export and catalog import as their user meets them: the built menu program run with
// the command in a scratch folder, the CSV file read back by Python's csv module and written by
// it, catalog.dat and standard error compared byte for byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>

#include "catalogue_fixtures.h"
#include "harness.h"

namespace kiv::testing {
namespace {

// The commands tested here run through this helper. A path among the arguments is resolved from
// the working folder, so "../out.csv" run in "from" lands in the scratch folder itself. The
// options not named here keep the defaults of RunOptions.
RunResult catalogCommand(const ScratchDirectory& dir, const std::vector<std::string>& arguments,
                         const std::string& folder = "") {
  return runProgram(dir, "catalog", {.arguments = arguments, .workingFolder = folder});
}

// A catalogue of the suite's own form: every field filled with blanks, months and years of each
// kind, the unknown ones too, a comma and a quote in some fields.
std::string generatedCatalogue(int records) {
  // Each name is padded with dots to nine characters, the form a record stores. The thirteenth
  // entry is the unknown month, so an index taken modulo 13 reaches it too.
  static const char* const kMonths[] = {"JANUARY..", "FEBRUARY.", "MARCH....", "APRIL....", "MAY......",
                                        "JUNE.....", "JULY.....", "AUGUST...", "SEPTEMBER", "OCTOBER..",
                                        "NOVEMBER.", "DECEMBER.", "?????????"};
  std::string file;
  // The name comes to 20 characters and its end mark while the number has at most five digits:
  // record 27 is B00027 "MAKERS", LTD.
  char name[40];
  for (int i = 0; i < records; ++i) {
    std::snprintf(name, sizeof name, "%c%05d \"MAKERS\", LTD", 'A' + i % 26, i);
    // The moduli 7, 11, 13 and 17 share no factor, so empty and unknown fields meet in changing
    // combinations. Record 13 has an unknown month and the year 1993, record 17 has MAY and an
    // unknown year, and record 221 has neither month nor year. The two bytes above 0x7F must
    // survive the way to UTF-8 and back.
    file += catalogueRecord(name, i % 7 == 0 ? "" : "VALVES, PUMPS \x9A \x90", i % 11 == 0 ? "" : "0121 496 0000",
                            kMonths[i % 13], i % 17 == 0 ? "????" : std::to_string(1980 + i % 47)) +
            "\r\n";
  }
  return file;
}

// Each row of the CSV file as Python's csv module reads it: the fields joined by " | ", one row
// per line, a line end inside a field shown as "\n".
std::string rowsAsPythonReadsThem(const ScratchDirectory& dir, const std::string& name) {
  // The script stands in single quotes for the shell, so it may use double quotes only, and the
  // file's path may hold no single quote. Opening with newline="" leaves the line ends to the csv
  // module, which is what lets one inside a field be seen.
  return commandOutput(
      "python3 -c 'import csv,sys\n"
      "for row in csv.reader(open(sys.argv[1], newline=\"\", encoding=\"utf-8\")):\n"
      "  print(\" | \".join(f.replace(\"\\n\", \"\\\\n\") for f in row))' '" +
      dir.file(name) + "'");
}

TEST(CsvExport, WritesEveryRecordAsItsFiveFieldsAndSaysHowMany) {
  ScratchDirectory dir(false);
  // Five lines hold something or nothing in a different way: a full record, an empty line that is
  // counted apart, a record with blank fields, a line too short to reach the later fields, and a
  // record with text past its end. That last text is not exported, and the missing line end does
  // not cost the record.
  dir.write("catalog.dat", catalogueRecord("ACME, \"THE\" WORKS", "VALVES", "0121", "MARCH....", "1994") + "\r\n\r\n" +
                               catalogueRecord("M\x81LLER \x1b", "", "", "?????????", "????") + "\r\n" +
                               "SHORT LINE\r\n" + catalogueRecord("LONG", "T") + "EXTRA");
  const RunResult run = catalogCommand(dir, {"export", "out.csv"});
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_EQ(run.standardError, "catalog: 4 records written to out.csv; 1 empty line left out\n");
  // A field is quoted when it holds a comma or a quote, and a quote inside it is doubled. The dots
  // that pad a month are dropped, and an unknown month or year becomes an empty field.
  EXPECT_EQ(dir.read("out.csv"),
            "name,product types,telephone,month,year\r\n"
            "\"ACME, \"\"THE\"\" WORKS\",VALVES,0121,MARCH,1994\r\n"
            "MüLLER ←,,,,\r\n"  // the code page's letters and pictures in UTF-8
            "SHORT LINE,,,,\r\n"
            "LONG,T,0121 496 0000,MARCH,1994\r\n");
  // The same rows through an independent reader: the doubled quotes come back single and the comma
  // stays inside its field.
  EXPECT_EQ(rowsAsPythonReadsThem(dir, "out.csv"),
            "name | product types | telephone | month | year\n"
            "ACME, \"THE\" WORKS | VALVES | 0121 | MARCH | 1994\n"
            "MüLLER ← |  |  |  | \n"
            "SHORT LINE |  |  |  | \n"
            "LONG | T | 0121 496 0000 | MARCH | 1994\n");
  // To standard output when no file (or -) is named.
  const RunResult out = catalogCommand(dir, {"export", "-"});
  EXPECT_EQ(out.standardOutput, dir.read("out.csv"));
  EXPECT_EQ(out.standardError, "catalog: 4 records written to standard output; 1 empty line left out\n");
}

TEST(CsvExport, NeverReplacesAFileOfTheCatalogue) {
  ScratchDirectory dir(false);
  const std::string catalogue = catalogueFile({catalogueRecord("ACME", "VALVES")});
  dir.write("catalog.dat", catalogue);
  // The link's target is relative to the folder the link lies in, so link.csv leads to the
  // catalogue under a name that does not give it away.
  std::filesystem::create_symlink("catalog.dat", dir.file("link.csv"));
  // The path sub/../catalog.dat can be followed only while sub exists.
  std::filesystem::create_directory(dir.file("sub"));
  // The catalogue's files are recognised in other letter case, through a detour or a link, and by
  // name alone: catalog.undo is refused although there is no such file in the folder.
  for (const char* target : {"catalog.dat", "CATALOG.DAT", "./Catalog.Undo", "sub/../catalog.dat", "link.csv"}) {
    const RunResult run = catalogCommand(dir, {"export", target});
    EXPECT_EQ(run.exitStatus, 1) << target;
    EXPECT_NE(run.standardError.find("cannot export into it: it is a file of the catalogue"), std::string::npos)
        << run.standardError;
    EXPECT_EQ(dir.read("catalog.dat"), catalogue) << target;
    // The targets share one folder, so a file left behind by any refused export would raise this
    // count.
    EXPECT_EQ(namesInFolder(dir.path()).size(), 4u) << target;  // catalog.dat, the lock, link.csv, sub
  }
}

TEST(CsvRoundTrip, ExportThenImportIntoAnEmptyFolderGivesTheSameBytes) {
  const std::string demo = readWholeFile(std::string(KIV_SOURCE_DIR) + "/demo-data/catalog.dat");
  ASSERT_FALSE(demo.empty());
  // The demo data brings real content, the generated catalogue brings size and the rarer field
  // values. Both must come back in the same order with the same padding and line ends.
  for (const std::string& catalogue : {demo, generatedCatalogue(32767)}) {
    ScratchDirectory dir(false);
    std::filesystem::create_directory(dir.file("from"));
    std::filesystem::create_directory(dir.file("to"));
    dir.write("from/catalog.dat", catalogue);
    const RunResult exported = catalogCommand(dir, {"export", "../out.csv"}, "from");
    ASSERT_EQ(exported.exitStatus, 0) << exported.standardError;
    // The folder "to" has no catalog.dat yet, so the import has to create it.
    const RunResult imported = catalogCommand(dir, {"import", "../out.csv"}, "to");
    ASSERT_EQ(imported.exitStatus, 0) << imported.standardError;
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing two whole catalogues; the
    // program's own messages are shown instead.
    EXPECT_TRUE(dir.read("to/catalog.dat") == catalogue) << imported.standardError;
  }
}

// A file as Python's csv module writes it, from Python's own table of rows.
void writeWithPython(const ScratchDirectory& dir, const std::string& name, const std::string& encoding,
                     const std::string& dialect, const std::string& rows) {
  // The dialect is pasted straight after the file argument, so it is either empty or begins with a
  // comma: ", delimiter=';'" gives csv.writer(f, delimiter=';'). The rows are a Python list
  // expression. With newline='' the writer's own line ends reach the file unchanged.
  const std::string script = "import csv\nwith open('" + dir.file(name) + "', 'w', newline='', encoding='" + encoding +
                             "') as f:\n  w = csv.writer(f" + dialect + ")\n  for row in " + rows +
                             ":\n    w.writerow(row)\n";
  dir.write("write.py", script);
  ASSERT_EQ(std::system(("python3 '" + dir.file("write.py") + "'").c_str()), 0) << script;
}

TEST(CsvImport, ReadsWhatPythonsCsvModuleWrites) {
  const std::string old = catalogueRecord("OLD", "T");  // its line has no end
  // The records are given as stored: letters in upper case, a line end inside a field turned into
  // one blank, "mar" and "12" made full month names, an empty month or year made question marks.
  // Columns are found by their header in any letter case and order, and a missing one leaves its
  // field blank. Some literals are split because a D or A right after a hexadecimal escape would
  // be read as part of it.
  const struct {
    const char* label;
    std::string encoding, dialect, rows;
    std::vector<std::string> records;
    std::string said;
  } cases[] = {
      {"quoted commas, quotes and line ends inside fields",
       "utf-8",
       "",
       "[['name','product types','telephone','month','year'],"
       " ['Acme, \"The\" Works','valves\\r\\npumps\\nseals','0121','mar','1994'], ['Bolt Co','','','12','']]",
       {catalogueRecord("ACME, \"THE\" WORKS", "VALVES PUMPS SEALS", "0121", "MARCH....", "1994"),
        catalogueRecord("BOLT CO", "", "", "DECEMBER.", "????")},
       "catalog: 2 records added to catalog.dat from in.csv\n"},
      {"semicolons, a byte order mark, another order, an extra column",
       "utf-8-sig",
       ", delimiter=';'",
       "[['YEAR','Fax','Name','Month'], ['?','x','Zinc; Sons','September'], ['2001','','Alpha','?'*9]]",
       {catalogueRecord("ZINC; SONS", "", "", "SEPTEMBER", "????"),
        catalogueRecord("ALPHA", "", "", "?????????", "2001")},
       "catalog: in.csv: the column \"Fax\" is none of the catalogue's and is left out\n"
       "catalog: 2 records added to catalog.dat from in.csv\n"},
      {"tabs, letters the code page lacks",
       "utf-8",
       ", delimiter='\\t'",
       "[['name','telephone','product types'], ['Łódź €uro ñandú','0 1','a\\tb'], ['Žilina','','']]",
       {catalogueRecord("L\xA2"
                        "DZ EURURO \xA5"
                        "AND\xA3",
                        "A B", "0 1", "?????????", "????"),
        catalogueRecord("ZILINA", "", "", "?????????", "????")},
       "catalog: in.csv: line 2: Ł IS STORED AS L\n"
       "catalog: in.csv: line 2: ź IS STORED AS Z\n"
       "catalog: in.csv: line 2: € IS STORED AS EUR\n"
       "catalog: in.csv: line 3: Ž IS STORED AS Z\n"
       "catalog: 2 records added to catalog.dat from in.csv\n"},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir(false);
    dir.write("catalog.dat", old);
    writeWithPython(dir, "in.csv", c.encoding, c.dialect, c.rows);
    const RunResult run = catalogCommand(dir, {"import", "in.csv"});
    EXPECT_EQ(run.exitStatus, 0) << c.label;
    EXPECT_EQ(run.standardError, c.said) << c.label;
    // The old last line lacks its end, so the import must supply one first; otherwise the first
    // new record would run on in the same line.
    std::string expected = old + "\r\n";
    for (const std::string& record : c.records) expected += record + "\r\n";
    EXPECT_EQ(dir.read("catalog.dat"), expected) << c.label;
  }
}

TEST(CsvImport, AnyBadRowAddsNothingAndEveryBadRowIsNamed) {
  const std::string header = "name,product types,telephone,month,year\r\n";
  // Lengths are checked after transliteration: 34 letters and a euro sign stored as EUR make 37,
  // too long for 35. A row of blanks and question marks counts as empty. Bad values let the
  // reading go on to later rows, while a misplaced quote stops it. The UTF-16 texts give their
  // length, since their NUL bytes would otherwise end the string early.
  const struct {
    const char* label;
    std::string file;
    std::string said;  // every line but the last
  } cases[] = {
      {"a field longer than its place", header + "ok,,,,\r\n" + std::string(36, 'x') + ",,,,\r\n",
       "catalog: in.csv: line 3: 36 CHARACTERS FOR THE NAME, WHICH HOLDS 35\n"},
      {"made too long by its transliteration", header + std::string(34, 'x') + "€,,,,\r\n",
       "catalog: in.csv: line 2: € IS STORED AS EUR\n"
       "catalog: in.csv: line 2: 37 CHARACTERS FOR THE NAME, WHICH HOLDS 35\n"},
      {"a month two months begin with, a year of two digits", header + "a,,,ma,\r\nb,,,,25\r\nc,,,13,\r\n",
       "catalog: in.csv: line 2: MA COULD BE MARCH OR MAY\n"
       "catalog: in.csv: line 3: 25 IS NO YEAR\n"
       "catalog: in.csv: line 4: THERE IS NO MONTH 13\n"},
      {"every field empty", header + ",,,,\r\n\"\",,, ,?\r\n",
       "catalog: in.csv: line 2: EVERY FIELD IS EMPTY\ncatalog: in.csv: line 3: EVERY FIELD IS EMPTY\n"},
      {"text that is not UTF-8, a character that cannot be stored", header + "M\xfcller,,,,\r\nok,日本,,,\r\n",
       "catalog: in.csv: line 2: TEXT THAT IS NOT UTF-8\n"
       "catalog: in.csv: line 3: 日 CANNOT BE STORED IN THIS CATALOGUE\n"},
      {"a quote out of place ends the reading", header + "a,b\"c,,,\r\nd,,,,\r\n",
       "catalog: in.csv: line 2: A QUOTE OUT OF PLACE : THE REST OF THE FILE IS NOT READ\n"},
      {"an unbalanced quote, named where its row begins", header + "a,,,,\r\n\"b,,,,\r\nc,,,,\r\n",
       "catalog: in.csv: line 3: A QUOTED FIELD THAT IS NOT CLOSED\n"},
      {"more fields than the header", header + "a,,,,,x\r\n",
       "catalog: in.csv: line 2: MORE FIELDS THAN THE HEADER NAMES\n"},
      {"no header", "ACME,VALVES,0121,MARCH,1994\r\n",
       "catalog: in.csv: the column \"ACME\" is none of the catalogue's and is left out\n"
       "catalog: in.csv: the column \"VALVES\" is none of the catalogue's and is left out\n"
       "catalog: in.csv: the column \"0121\" is none of the catalogue's and is left out\n"
       "catalog: in.csv: the column \"MARCH\" is none of the catalogue's and is left out\n"
       "catalog: in.csv: the column \"1994\" is none of the catalogue's and is left out\n"
       "catalog: in.csv: line 1: THE FIRST ROW NAMES NONE OF THE COLUMNS name, product types, telephone, month, "
       "year\n"},
      {"an empty file", "", "catalog: in.csv: THE FILE HOLDS NO HEADER ROW\n"},
      {"UTF-16", std::string("\xFF\xFEn\0a\0m\0e\0\r\0\n\0", 14),
       "catalog: in.csv: line 1: THE FILE IS UTF-16 : SAVE IT AS CSV IN UTF-8\n"},
      {"UTF-16 without a line end", std::string("\xFE\xFF\0n\0a\0m\0e", 10),
       "catalog: in.csv: line 1: THE FILE IS UTF-16 : SAVE IT AS CSV IN UTF-8\n"},
  };
  const std::string catalogue = catalogueFile({catalogueRecord("OLD", "T")});
  for (const auto& c : cases) {
    ScratchDirectory dir(false);
    dir.write("catalog.dat", catalogue);
    dir.write("in.csv", c.file);
    // The real import runs first and the dry run follows in the same folder; both must refuse with
    // the same lines and the same status.
    for (const bool dryRun : {false, true}) {
      const RunResult run = catalogCommand(dir, dryRun ? std::vector<std::string>{"import", "--dry-run", "in.csv"}
                                                       : std::vector<std::string>{"import", "in.csv"});
      EXPECT_EQ(run.exitStatus, 1) << c.label;
      // Only the beginning is compared, as the closing line is left out of the expected text and
      // checked by its wording below.
      EXPECT_EQ(run.standardError.substr(0, c.said.size()), c.said) << c.label;
      EXPECT_NE(run.standardError.find("nothing was added to catalog.dat\n"), std::string::npos) << run.standardError;
      EXPECT_EQ(dir.read("catalog.dat"), catalogue) << c.label;
      // A refused import must not leave an undo file, since there is no change to take back.
      EXPECT_FALSE(dir.exists("catalog.undo")) << c.label;
    }
  }
}

TEST(CsvImport, ADryRunSaysWhatWouldBeAddedAndChangesNothing) {
  ScratchDirectory dir(false);
  dir.write("in.csv", "name\r\nacme\r\nbolt\r\n");
  const RunResult run = catalogCommand(dir, {"import", "--dry-run", "in.csv"});
  // A dry run that finds no bad row counts as success, although it writes nothing.
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.standardError,
            "catalog: 2 records would be added to catalog.dat from in.csv; nothing was changed (--dry-run)\n");
  EXPECT_FALSE(dir.exists("catalog.dat"));
  EXPECT_FALSE(dir.exists("catalog.undo"));
}

TEST(CsvImport, IsRefusedWhileAnotherSuiteHoldsTheFolder) {
  ScratchDirectory dir(false);
  const std::string catalogue = catalogueFile({catalogueRecord("OLD", "T")});
  dir.write("catalog.dat", catalogue);
  dir.write("in.csv", "name\r\nacme\r\n");
  RunningProgram menu(dir, "catalog");
  // The menu must have reached its first wait before the import starts; otherwise the import could
  // get to the folder first and succeed.
  ASSERT_TRUE(menu.waitForWait(1));
  const RunResult run = catalogCommand(dir, {"import", "in.csv"});
  EXPECT_EQ(run.exitStatus, 1);
  // Searching backwards from position 0 matches only at the very start. What follows, the holder
  // of the folder, is left open.
  EXPECT_EQ(run.standardError.rfind("catalog: the catalogue in this folder is in use by ", 0), 0u) << run.standardError;
  EXPECT_EQ(dir.read("catalog.dat"), catalogue);
  // The menu is ended only after the checks, so it holds the folder for the whole of the import.
  menu.finish();
}

TEST(CsvImport, IsUndoneThroughTheMenu) {
  ScratchDirectory dir(false);
  const std::string catalogue = catalogueRecord("OLD", "T");  // without its line end
  dir.write("catalog.dat", catalogue);
  dir.write("in.csv", "name\r\nacme\r\nbolt\r\n");
  ASSERT_EQ(catalogCommand(dir, {"import", "in.csv"}).exitStatus, 0);
  const ProgramRun run = runMenu(dir, "UY");
  // Undoing also takes away the line end that the import had put after OLD, so the file matches to
  // the last byte.
  EXPECT_EQ(dir.read("catalog.dat"), catalogue) << run.result.standardError;
  bool shown = false;
  // Looking through the screen of each wait spares the test from knowing at which one the undo is
  // offered.
  for (int wait = 1; wait <= run.screen.waits; ++wait) {
    const ScreenFile screen = historyScreen(dir, wait);
    // OLD is record 1, so the two imported records begin at record 2.
    if (screen.row(21).find("THE LAST CHANGE IMPORTED 2 RECORDS FROM RECORD 2 ON") != std::string::npos) {
      shown = true;
      EXPECT_EQ(screen.textAt(8, 34, 4), "ACME");
    }
  }
  // Without this check the test would pass if the message never appeared, because the comparison
  // inside the loop would not run.
  EXPECT_TRUE(shown);
}

// The screen of the first wait whose hint line says the text, if any.
std::optional<ScreenFile> screenSaying(const ScratchDirectory& dir, long waits, const std::string& text) {
  for (int wait = 1; wait <= waits; ++wait) {
    ScreenFile screen = historyScreen(dir, wait);
    // The whole hint line must equal the text; a part of it is not enough.
    if (hintLineText(screen) == text) return screen;
  }
  return std::nullopt;
}

TEST(CsvMenuKey, TImportsAndExportsAFileNamedOnTheHintLine) {
  ScratchDirectory dir(false);
  const std::string catalogue = catalogueFile({catalogueRecord("OLD", "T")});
  dir.write("catalog.dat", catalogue);
  dir.write("In.csv", "name,year\r\nacme,1994\r\nbolt,\r\n");
  dir.write("bad.csv", "name,year\r\nacme,1994\r\nbolt,25\r\nzinc,ma\r\n");
  dir.write("wide.csv", std::string("\xFF\xFEn\0a\0m\0e\0", 10));
  ProgramRun run = runMenu(dir, "Tbad.csv\rIkTwide.csv\rIkT\x1bTIn.csv\rIN");
  EXPECT_EQ(dir.read("catalog.dat"), catalogue) << run.result.standardError;
  EXPECT_TRUE(screenSaying(dir, run.screen.waits, "LINE 3 : 25 IS NO YEAR : 2 BAD ROWS : PRESS ANY KEY"));
  // Words too long for the key's: the notice whole, the key's words left out rather than cut.
  EXPECT_TRUE(screenSaying(dir, run.screen.waits, "LINE 1 : THE FILE IS UTF-16 : SAVE IT AS CSV IN UTF-8 : 1 BAD ROW"));
  EXPECT_TRUE(screenSaying(dir, run.screen.waits, "IMPORT 2 RECORDS FROM In.csv ? (Y/N)"));
  EXPECT_TRUE(screenSaying(dir, run.screen.waits, "NOTHING WAS IMPORTED : PRESS THE KEY OF A MENU ENTRY"));
  // Small letters answer as capitals do: i and y import, then E and Y export.
  run = runMenu(dir, "TIn.csv\riyTout.csv\rEY");
  // In.csv has no month column, so both records get the unknown month, and the empty year of bolt
  // becomes question marks.
  EXPECT_EQ(dir.read("catalog.dat"), catalogue + catalogueFile({catalogueRecord("ACME", "", "", "?????????", "1994"),
                                                                catalogueRecord("BOLT", "", "", "?????????", "????")}))
      << run.result.standardError;
  EXPECT_TRUE(screenSaying(dir, run.screen.waits, "2 RECORDS IMPORTED : PRESS THE KEY OF A MENU ENTRY"));
  // The export counts the old record together with the two just imported.
  EXPECT_TRUE(screenSaying(dir, run.screen.waits, "EXPORT 3 RECORDS TO out.csv ? (Y/N)"));
  EXPECT_TRUE(screenSaying(dir, run.screen.waits, "3 RECORDS EXPORTED : PRESS THE KEY OF A MENU ENTRY"));
  // The menu and the command must write the same bytes; with no file named, the command writes
  // them to standard output.
  EXPECT_EQ(dir.read("out.csv"), catalogCommand(dir, {"export"}).standardOutput);
  // A file that is there is replaced only when the user says so.
  run = runMenu(dir, "Tout.csv\reN");
  EXPECT_TRUE(screenSaying(dir, run.screen.waits, "REPLACE out.csv WITH 3 RECORDS ? (Y/N)"));
}

TEST(CsvMenuKey, TheMenuSaysWhenCatalogDatIsNoCatalogue) {
  const std::string demo = readWholeFile(std::string(KIV_SOURCE_DIR) + "/demo-data/catalog.dat");
  std::string fewOdd;
  // Twenty proper records against one empty and one short line: 2 odd lines of 22 must not raise
  // the warning.
  for (int i = 0; i < 20; ++i) fewOdd += catalogueRecord("MAKER " + std::to_string(i), "T") + "\r\n";
  fewOdd += "\r\nSHORT\r\n";
  // The binary case gives the length of its first part, because its two NUL bytes would otherwise
  // be lost and with them what the notice is about.
  const struct {
    const char* label;
    std::string catalogue;
    std::string word;  // on the hint line at the first wait; empty: the usual prompt
  } cases[] = {
      {"a CSV file", "name,product types,telephone,month,year\r\nAcme Ltd,Widgets,0123 456,March,2020\r\n",
       "catalog.dat LOOKS LIKE A CSV FILE : catalog import READS CSV FILES"},
      {"a CSV file of semicolons with a byte order mark", "\xEF\xBB\xBFName;Year\r\nAcme;2020\r\n",
       "catalog.dat LOOKS LIKE A CSV FILE : catalog import READS CSV FILES"},
      {"a binary file", std::string("PK\x03\x04\0\0", 6) + std::string(200, 'x'),
       "catalog.dat HOLDS NUL BYTES : IT DOES NOT LOOK LIKE A CATALOGUE"},
      {"lines of other lengths", "Dear supplier,\r\nplease send us\r\nyour catalogue.\r\n",
       "catalog.dat LOOKS LIKE NO CATALOGUE : catalog import READS CSV FILES"},
      {"the demo data", demo, ""},
      {"a few odd lines among many", fewOdd, ""},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir(false);
    dir.write("catalog.dat", c.catalogue);
    // No key is sent, so the hint line is judged as the menu first shows it.
    const ProgramRun run = runMenu(dir, "");
    EXPECT_EQ(hintLineText(historyScreen(dir, 1)), c.word.empty() ? kMenuPrompt : c.word) << c.label;
    // The menu must leave the file as it found it, even when it is no catalogue.
    EXPECT_EQ(dir.read("catalog.dat"), c.catalogue) << c.label;
  }
}

}  // namespace
}  // namespace kiv::testing
