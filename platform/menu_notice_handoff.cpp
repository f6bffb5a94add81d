#include "menu_notice_handoff.h"

#include <unistd.h>

#include <cstdlib>

namespace kiv {
namespace {

// The notices of the fixed set by their names in the variable.
struct KnownNotice {
  MenuNotice notice;
  std::string_view name;
};

constexpr KnownNotice kKnownNotices[] = {
    {MenuNotice::kPrintoutStopped, "printout-stopped"},
};

// Words travel as hex digits of their bytes, so that no byte of a name (a file's, a queue's) is
// taken for anything but a character of the notice on the way.
constexpr std::string_view kWordsName = "words-";

std::string forThisProcess(std::string_view name) { return std::to_string(::getpid()) + ":" + std::string(name); }

bool isControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The words the hex digits give, or empty when they are not words of a notice.
std::string wordsOf(std::string_view digits) {
  if (digits.empty() || digits.size() % 2 != 0 || digits.size() > 2 * kMenuNoticeWidth) return {};
  std::string words;
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    const int high = hexValue(digits[i]);
    const int low = hexValue(digits[i + 1]);
    if (high < 0 || low < 0) return {};
    const auto c = static_cast<unsigned char>(high * 16 + low);
    if (isControl(c)) return {};
    words.push_back(static_cast<char>(c));
  }
  return words;
}

}  // namespace

void handDownMenuNotice(MenuNotice notice) {
  for (const KnownNotice& known : kKnownNotices) {
    if (known.notice == notice) {
      ::setenv(kMenuNoticeVariable, forThisProcess(known.name).c_str(), 1);
      return;
    }
  }
  ::unsetenv(kMenuNoticeVariable);
}

void handDownMenuNotice(std::string_view words) {
  words = words.substr(0, kMenuNoticeWidth);
  if (words.empty()) {
    ::unsetenv(kMenuNoticeVariable);
    return;
  }
  constexpr char kDigits[] = "0123456789abcdef";
  std::string value = forThisProcess(kWordsName);
  for (const char c : words) {
    const auto byte = static_cast<unsigned char>(isControl(static_cast<unsigned char>(c)) ? '?' : c);
    value.push_back(kDigits[byte >> 4]);
    value.push_back(kDigits[byte & 15]);
  }
  ::setenv(kMenuNoticeVariable, value.c_str(), 1);
}

std::string takeMenuNotice() {
  const char* value = std::getenv(kMenuNoticeVariable);
  if (value == nullptr) return {};
  const std::string text = value;
  ::unsetenv(kMenuNoticeVariable);
  for (const KnownNotice& known : kKnownNotices) {
    if (text == forThisProcess(known.name)) return menuNoticeText(known.notice);
  }
  const std::string words = forThisProcess(kWordsName);
  if (text.starts_with(words)) return wordsOf(std::string_view(text).substr(words.size()));
  return {};
}

}  // namespace kiv
