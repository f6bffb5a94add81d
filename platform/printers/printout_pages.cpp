#include "printout_pages.h"

namespace kiv {
namespace {

// A line of the stream, or a form feed (no line).
struct Item {
  bool formFeed;
  std::uint32_t line;
};

}  // namespace

PrintoutPages layOutPages(std::string_view printout) {
  PrintoutPages out;
  out.text.reserve(printout.size());
  std::vector<Item> items;
  std::uint32_t start = 0;
  std::uint32_t lineFeeds = 0;
  bool afterFormFeed = false;
  const auto endLine = [&] {
    const auto length = static_cast<std::uint32_t>(out.text.size()) - start;
    out.lines.push_back({start, length, lineFeeds});
    if (length > out.longestLine) out.longestLine = length;
    items.push_back({false, static_cast<std::uint32_t>(out.lines.size() - 1)});
    start = static_cast<std::uint32_t>(out.text.size());
  };
  for (const char c : printout) {
    const bool lineBegun = out.text.size() > start;
    if (c == '\r') continue;
    if (c == '\n') {
      ++lineFeeds;
      // The line end that follows a form feed ends no line of its own: it would leave the first
      // line of the new page empty.
      if (!(afterFormFeed && !lineBegun)) endLine();
      afterFormFeed = false;
      continue;
    }
    if (c == '\f') {
      if (lineBegun) endLine();
      items.push_back({true, 0});
      afterFormFeed = true;
      continue;
    }
    out.text.push_back(c);
  }
  if (out.text.size() > start) endLine();

  bool pageOpen = false;
  bool breakPending = false;
  int row = 0;
  const auto newPage = [&] {
    out.pages.emplace_back();
    pageOpen = true;
    breakPending = false;
    row = 0;
  };
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].formFeed) {
      // Two form feeds in a row leave a page empty, as on paper; one after a full page does not.
      if (breakPending) newPage();
      if (pageOpen) breakPending = true;
      continue;
    }
    const bool empty = out.lines[items[i].line].length == 0;
    if (!pageOpen || row == kLinesPerPage || breakPending) newPage();
    const bool runBegins = !empty && (i == 0 || items[i - 1].formFeed || out.lines[items[i - 1].line].length == 0);
    if (runBegins && row > 0) {
      int run = 0;
      for (std::size_t j = i; j < items.size() && !items[j].formFeed && out.lines[items[j].line].length != 0; ++j) {
        if (++run > kLinesPerPage) break;
      }
      if (run <= kLinesPerPage && row + run > kLinesPerPage) newPage();
    }
    out.pages.back().push_back(items[i].line);
    ++row;
  }
  if (!pageOpen) newPage();
  return out;
}

}  // namespace kiv
