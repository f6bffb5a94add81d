// A printout laid out on pages of 66 lines, the page of continuous paper the reports were made
// for, with each entry kept on one page.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kiv {

struct PrintoutPages {
  // The bytes of every line, carriage returns left out, one after the other.
  std::string text;
  struct Line {
    std::uint32_t offset;
    std::uint32_t length;
    std::uint32_t lineFeeds;  // the stream's line feeds up to the end of this line, its own included
  };
  std::vector<Line> lines;
  // Each page as the lines on its rows from the top, by their index in lines; an empty line
  // holds its row. A page may be empty (two form feeds in a row).
  std::vector<std::vector<std::uint32_t>> pages;
  std::size_t longestLine = 0;  // in bytes, that is characters

  std::string_view line(std::uint32_t index) const { return {text.data() + lines[index].offset, lines[index].length}; }
};

inline constexpr int kLinesPerPage = 66;

// The printer stream laid out: a new page after 66 lines and at each form feed (the line end
// right after a form feed ends no line of its own; a form feed right after a full page starts no
// empty page; two in a row leave a page empty). A run of non-empty lines that would cross the
// end of a page starts on the next page instead, unless it is longer than a page. Every line
// stands once, in order. There is always at least one page.
PrintoutPages layOutPages(std::string_view printout);

}  // namespace kiv
