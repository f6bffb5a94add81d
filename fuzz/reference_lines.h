// The line rules written the plain way, one whole file at a time, for the fuzz targets to hold
// the real readers against: a line ends at a line feed, a carriage return right before it is not
// part of it, a last line without its end counts, and byte 26 as the very last byte is no text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kiv::fuzz {

struct ReferenceLine {
  std::string text;
  std::string end;  // "\r\n", "\n" or ""
};

inline std::vector<ReferenceLine> referenceLines(std::string_view bytes) {
  std::vector<ReferenceLine> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\n') continue;
    std::string text(bytes.substr(start, i - start));
    std::string end = "\n";
    if (!text.empty() && text.back() == '\r') {
      text.pop_back();
      end = "\r\n";
    }
    lines.push_back({std::move(text), std::move(end)});
    start = i + 1;
  }
  std::string rest(bytes.substr(start));
  if (!rest.empty() && rest.back() == 26) rest.pop_back();
  if (!rest.empty()) lines.push_back({std::move(rest), ""});
  return lines;
}

// The text of the last of those lines; empty when the bytes hold none.
inline std::string lastReferenceLine(std::string_view bytes) {
  const std::vector<ReferenceLine> lines = referenceLines(bytes);
  return lines.empty() ? std::string() : lines.back().text;
}

}  // namespace kiv::fuzz
