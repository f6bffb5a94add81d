// The printout laid out on pages: 66 lines a page, a form feed ends one, an entry is never cut.
#include "printout_pages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kiv {
namespace {

// A run of non-empty lines, "T1" ... "Tn", each ended by CR LF.
std::string run(const std::string& tag, int lines) {
  std::string text;
  for (int i = 1; i <= lines; ++i) text += tag + std::to_string(i) + "\r\n";
  return text;
}

// Each page as its rows: the lines' texts, "" for an empty line, and the first and last rows
// only of a run longer than three lines ("A1..A60").
std::vector<std::string> pagesOf(std::string_view printout) {
  const PrintoutPages laidOut = layOutPages(printout);
  std::vector<std::string> pages;
  for (const auto& rows : laidOut.pages) {
    std::vector<std::string> texts;
    for (const std::uint32_t row : rows) texts.emplace_back(laidOut.line(row));
    std::string page;
    for (std::size_t i = 0; i < texts.size();) {
      std::size_t end = i;
      while (end < texts.size() && !texts[end].empty()) ++end;
      if (end - i > 3) {
        page += texts[i] + ".." + texts[end - 1] + "|";
        i = end;
      } else {
        page += texts[i] + "|";
        ++i;
      }
    }
    pages.push_back(page);
  }
  return pages;
}

TEST(PrintoutPages, ARunOfLinesThatWouldCrossThePageEndStartsTheNextPage) {
  const struct {
    const char* label;
    std::string printout;
    std::vector<std::string> pages;
  } cases[] = {
      {"an entry that ends on the last row stays", run("A", 60) + "\r\n" + run("B", 5), {"A1..A60||B1..B5|"}},
      {"an entry one row too long moves whole", run("A", 60) + "\r\n" + run("B", 6), {"A1..A60||", "B1..B6|"}},
      {"the empty line after a full page begins the next", run("A", 66) + "\r\n\r\nC1\r\n", {"A1..A66|", "||C1|"}},
      {"a run as long as a page moves whole", "A1\r\n\r\n" + run("B", 66), {"A1||", "B1..B66|"}},
      {"a run longer than a page stays and goes on over the page end",
       "A1\r\n\r\n" + run("B", 67),
       {"A1||B1..B64|", "B65|B66|B67|"}},
      {"a form feed ends a run: each half fits where it is",
       run("A", 64) + "\f\r\n" + run("B", 3),
       {"A1..A64|", "B1|B2|B3|"}},
      {"a run that begins after a form feed is measured from the new page",
       "A1\r\n\f\r\n" + run("B", 66) + "C1\r\n",
       {"A1|", "B1..B66|", "C1|"}},
      {"a line without its line end counts", run("A", 64) + "\r\nB1\r\nB2", {"A1..A64||", "B1|B2|"}},
  };
  for (const auto& c : cases) EXPECT_EQ(pagesOf(c.printout), c.pages) << c.label;
}

TEST(PrintoutPages, EveryLineStandsOnceInOrderWithoutItsCarriageReturns) {
  std::string printout;
  std::vector<std::string> expected;
  for (int entry = 0; entry < 200; ++entry) {
    // Entries of one to seven lines, an empty line after each, a form feed now and then.
    for (int line = 0; line <= entry % 7; ++line) {
      expected.push_back("E" + std::to_string(entry) + "\xCD" + std::to_string(line));
      printout += expected.back() + "\r\n";
    }
    expected.emplace_back();
    printout += "\r\n";
    if (entry % 37 == 36) printout += "\f\r\n";
  }
  const PrintoutPages laidOut = layOutPages(printout);
  std::vector<std::string> read;
  for (const auto& rows : laidOut.pages) {
    EXPECT_LE(rows.size(), 66u);
    for (const std::uint32_t row : rows) read.emplace_back(laidOut.line(row));
  }
  EXPECT_EQ(read, expected);
  EXPECT_EQ(laidOut.longestLine, std::string("E100\xCD"
                                             "0")
                                     .size());
}

}  // namespace
}  // namespace kiv
