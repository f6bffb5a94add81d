// The strict UTF-8 decoder against the table of well-formed byte sequences, written the plain
// way: each byte's allowed range by its place in the character. The decoder must accept exactly
// the texts the table accepts, with the same code points, and what it accepts must be spelled
// again byte for byte by appendUtf8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "cp437.h"

namespace {

struct Range {
  unsigned char low, high;
};

// The well-formed sequences: a lead byte's range, then the ranges of the bytes after it.
struct Form {
  Range lead;
  int rest;
  Range second;
};
constexpr Form kForms[] = {
    {{0x00, 0x7F}, 0, {0, 0}},       {{0xC2, 0xDF}, 1, {0x80, 0xBF}}, {{0xE0, 0xE0}, 2, {0xA0, 0xBF}},
    {{0xE1, 0xEC}, 2, {0x80, 0xBF}}, {{0xED, 0xED}, 2, {0x80, 0x9F}}, {{0xEE, 0xEF}, 2, {0x80, 0xBF}},
    {{0xF0, 0xF0}, 3, {0x90, 0xBF}}, {{0xF1, 0xF3}, 3, {0x80, 0xBF}}, {{0xF4, 0xF4}, 3, {0x80, 0x8F}},
};

bool in(Range r, unsigned char b) { return b >= r.low && b <= r.high; }

std::optional<std::u32string> reference(std::string_view text) {
  std::u32string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const Form* form = nullptr;
    for (const Form& f : kForms) {
      if (in(f.lead, lead)) form = &f;
    }
    if (form == nullptr || i + static_cast<std::size_t>(form->rest) + 1 > text.size()) return std::nullopt;
    char32_t c = form->rest == 0 ? lead : lead & (0x3F >> form->rest);
    for (int k = 1; k <= form->rest; ++k) {
      const auto b = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if (!in(k == 1 ? form->second : Range{0x80, 0xBF}, b)) return std::nullopt;
      c = (c << 6) | (b & 0x3F);
    }
    out.push_back(c);
    i += static_cast<std::size_t>(form->rest) + 1;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<std::u32string> decoded = kiv::decodeUtf8(text);
  if (decoded != reference(text)) std::abort();
  if (decoded) {
    std::string spelled;
    for (const char32_t c : *decoded) kiv::appendUtf8(spelled, c);
    if (spelled != text) std::abort();
  }
  return 0;
}
