// The line splitter against the plain rules: the input's first bytes choose the longest line
// allowed and the sizes of the blocks the file arrives in, so that every way a line, a CR LF or
// an end mark can fall across block borders is tried. Every line must be the rule's line with the
// rule's end, a line over the limit the error naming its number, and a second pass the same;
// a third pass takes the lines inside each block in one loop, as LineScan does.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "error.h"
#include "line_splitter.h"
#include "reference_lines.h"

namespace {

// The lines the splitter hands out, as "text|end" records ("text|" in loops, which keep no line
// ends), or the error it gives.
std::string split(kiv::LineSplitter& splitter, std::string_view bytes, std::string_view blockSizes, bool inLoops) {
  std::string seen;
  std::size_t at = 0;
  std::size_t choice = 0;
  std::string block;  // a copy per block, so reading past a block is a fault the sanitizer sees
  try {
    std::string_view line;
    for (;;) {
      if (inLoops) {
        splitter.eachWholeLine([&](std::string_view whole) {
          seen.append(whole).append("|\n");
          return true;
        });
      }
      if (splitter.next(line)) {
        seen.append(line).append("|").append(inLoops ? std::string_view() : splitter.lineEnd()).append("\n");
        continue;
      }
      if (splitter.atEnd()) break;
      std::size_t size = 0;
      if (at < bytes.size()) {
        const auto pick =
            blockSizes.empty() ? 7u : static_cast<unsigned char>(blockSizes[choice++ % blockSizes.size()]);
        size = std::min<std::size_t>(bytes.size() - at, pick % 17 + 1);
      }
      block.assign(bytes.substr(at, size));
      at += size;
      splitter.take(block.data(), block.size());
    }
  } catch (const kiv::Error& error) {
    seen.append("error ").append(error.what());
  }
  return seen;
}

std::string expected(std::string_view bytes, std::size_t longest, bool withEnds) {
  std::string out;
  long long number = 0;
  for (const kiv::fuzz::ReferenceLine& line : kiv::fuzz::referenceLines(bytes)) {
    ++number;
    if (line.text.size() > longest) {
      return out + "error f.dat: cannot read line " + std::to_string(number) + ": longer than " +
             std::to_string(longest) + " characters";
    }
    out.append(line.text).append("|").append(withEnds ? line.end : "").append("\n");
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t longest = static_cast<unsigned char>(input[0]) % 40;
  const std::size_t sizeBytes = static_cast<unsigned char>(input[1]) % 8;
  input.remove_prefix(2);
  const std::string_view blockSizes = input.substr(0, std::min(sizeBytes, input.size()));
  input.remove_prefix(blockSizes.size());

  const std::string wanted = expected(input, longest, true);
  kiv::LineSplitter splitter("f.dat", longest);
  if (split(splitter, input, blockSizes, false) != wanted) std::abort();
  // A new pass, in other blocks, finds the same.
  splitter.restart();
  const std::string_view otherSizes = blockSizes.substr(blockSizes.empty() ? 0 : 1);
  if (split(splitter, input, otherSizes, false) != wanted) std::abort();
  splitter.restart();
  if (split(splitter, input, otherSizes, true) != expected(input, longest, false)) std::abort();
  return 0;
}
