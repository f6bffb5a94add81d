#include "transliteration.h"

#include <iconv.h>
#include <locale.h>

#include <cerrno>
#include <cstdio>
#include <mutex>

#include "capitals.h"
#include "cp437.h"
#include "record_box.h"

namespace kiv {
namespace {

// glibc transliterates by the tables of the locale in force; C.UTF-8, built into glibc since
// 2.35, has the full tables (Ł, ź), while the plain C locale lacks most of them. A thread's
// locale of its own keeps the program's locale as it is.
locale_t transliterationLocale() {
  static const locale_t locale = [] {
    for (const char* name : {"C.UTF-8", "C.utf8"}) {
      if (const locale_t found = ::newlocale(LC_CTYPE_MASK, name, nullptr)) return found;
    }
    return locale_t{};
  }();
  return locale;
}

// The transliteration into code page 437; std::nullopt when iconv has none (it puts "?" for a
// character it cannot render) or cannot be opened.
std::optional<std::string> transliterated(char32_t character) {
  static std::mutex mutex;
  const std::lock_guard<std::mutex> lock(mutex);
  static const iconv_t converter = ::iconv_open("CP437//TRANSLIT", "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  const locale_t locale = transliterationLocale();
  const locale_t before = locale != locale_t{} ? ::uselocale(locale) : locale_t{};
  std::string utf8;
  appendUtf8(utf8, character);
  char out[32];
  char* in = utf8.data();
  std::size_t inLeft = utf8.size();
  char* at = out;
  std::size_t outLeft = sizeof out;
  const std::size_t result = ::iconv(converter, &in, &inLeft, &at, &outLeft);
  ::iconv(converter, nullptr, nullptr, nullptr, nullptr);  // the next character starts afresh
  if (before != locale_t{}) ::uselocale(before);
  if (result == static_cast<std::size_t>(-1) || inLeft != 0) return std::nullopt;
  const std::string bytes(out, static_cast<std::size_t>(at - out));
  if (bytes.empty() || bytes == "?") return std::nullopt;
  // Only the code page's printable characters: what iconv takes for a control code is none.
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return std::nullopt;
  }
  return bytes;
}

}  // namespace

StoredForm storedForm(char32_t character) {
  if (character < 0x20 || character == 0x7F) return {};
  if (const std::optional<std::uint8_t> byte = unicodeToCp437(character)) {
    // The picture of the line feed would end the record's line.
    if (*byte == '\n') return {};
    return {std::string(1, static_cast<char>(*byte)), true};
  }
  return {transliterated(character), false};
}

std::string storedAsWords(std::string_view character, std::string_view stored) {
  return std::string(character) + " IS STORED AS " + std::string(stored);
}

std::string cannotBeStoredWords(std::string_view character) {
  return std::string(character) + " CANNOT BE STORED IN THIS CATALOGUE";
}

std::string codePointName(char32_t character) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(character));
  return name;
}

void TypedLetterNote::clear() {
  if (!covered_) return;
  covered_->restore(console_);
  covered_.reset();
}

void TypedLetterNote::show(const std::string& words) {
  constexpr int kRow = 21;
  if (!covered_) covered_.emplace(console_.screen(), kRow, 1, 1, kColumns);
  showFormLine(console_, " " + words + " ");
}

}  // namespace kiv
