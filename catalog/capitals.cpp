#include "capitals.h"

#include <array>
#include <utility>

#include "text.h"

namespace kiv {
namespace {

// The eight letters of code page 437 beyond a-z that have their capital in it.
constexpr std::pair<std::uint8_t, std::uint8_t> kAccentedCapitals[] = {
    {0x81, 0x9A},  // ü Ü
    {0x82, 0x90},  // é É
    {0x84, 0x8E},  // ä Ä
    {0x94, 0x99},  // ö Ö
    {0xA4, 0xA5},  // ñ Ñ
    {0x86, 0x8F},  // å Å
    {0x91, 0x92},  // æ Æ
    {0x87, 0x80},  // ç Ç
};

constexpr std::array<std::uint8_t, 256> capitalsTable() {
  std::array<std::uint8_t, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = static_cast<std::uint8_t>(upperCaseLetter(static_cast<char>(c)));
  for (const auto& [small, capital] : kAccentedCapitals) table[small] = capital;
  return table;
}

constexpr std::array<std::uint8_t, 256> kCapitals = capitalsTable();

}  // namespace

std::uint8_t capitalInCodePage(std::uint8_t character) { return kCapitals[character]; }

std::string capitalsInCodePage(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(capitalInCodePage(static_cast<std::uint8_t>(c)));
  return out;
}

}  // namespace kiv
