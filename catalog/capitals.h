// Capitals in code page 437, as the record editor stores names: a-z as everywhere (text.h's
// upperCaseLetter) and the accented letters whose capital the code page holds. The menus and the
// search keep to a-z alone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kiv {

// The capital of the character: A-Z for a-z, and Ü for ü, É for é, Ä for ä, Ö for ö, Ñ for ñ,
// Å for å, Æ for æ, Ç for ç. Every other character, letters without a capital in the code page
// (à, ê, ÿ, ...) included, comes back as it is.
std::uint8_t capitalInCodePage(std::uint8_t character);
std::string capitalsInCodePage(std::string_view text);

}  // namespace kiv
