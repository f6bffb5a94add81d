#include "key_decoder.h"

#include <gtest/gtest.h>

#include <deque>

namespace kiv {
namespace {

// Bytes as a terminal sends them; a gap stands for a pause longer than a sequence may take.
class ScriptedBytes final : public ByteSource {
 public:
  explicit ScriptedBytes(std::string bytes, std::size_t gapBefore = std::string::npos)
      : bytes_(std::move(bytes)), gap_(gapBefore) {}
  std::optional<std::uint8_t> next() override {
    if (position_ >= bytes_.size()) return std::nullopt;
    if (position_ == gap_) gap_ = std::string::npos;
    return static_cast<std::uint8_t>(bytes_[position_++]);
  }
  std::optional<std::uint8_t> nextWithin(int) override {
    if (position_ >= bytes_.size() || position_ == gap_) return std::nullopt;
    return next();
  }

 private:
  std::string bytes_;
  std::size_t gap_;
  std::size_t position_ = 0;
};

std::string describe(const std::optional<Key>& key) {
  if (!key) return "end";
  if (!key->hasCharacter) {
    switch (key->named) {
      case NamedKey::kLeft:
        return "left";
      case NamedKey::kRight:
        return "right";
      case NamedKey::kHome:
        return "home";
      case NamedKey::kEnd:
        return "end key";
      case NamedKey::kDelete:
        return "delete";
      case NamedKey::kOutsideCodePage:
        return "outside";
      case NamedKey::kNone:
        return "none";
    }
  }
  return std::to_string(key->character);
}

std::vector<std::string> decodeAll(ByteSource& bytes) {
  std::vector<std::string> keys;
  for (;;) {
    const std::optional<Key> key = decodeKey(bytes);
    keys.push_back(describe(key));
    if (!key) return keys;
  }
}

TEST(KeyDecoder, SequencesAreOneKeyWithoutACharacter) {
  using Keys = std::vector<std::string>;
  const struct {
    const char* label;
    std::string bytes;
    std::size_t gap;
    Keys keys;
  } cases[] = {
      {"letters and Enter", "aX\r", std::string::npos, {"97", "88", "13", "end"}},
      {"cursor up then a", "\x1b[Aa", std::string::npos, {"none", "97", "end"}},
      {"F5 with parameters", "\x1b[15~x", std::string::npos, {"none", "120", "end"}},
      {"F1 as SS3", "\x1bOPy", std::string::npos, {"none", "121", "end"}},
      {"modified arrow", "\x1b[1;5C", std::string::npos, {"none", "end"}},
      {"lone Escape before a key", "\x1bk", 1, {"27", "107", "end"}},
      {"Escape at the end", "\x1b", std::string::npos, {"27", "end"}},
      {"Alt chord", "\x1bx", std::string::npos, {"none", "end"}},
      {"e acute in UTF-8", "\xc3\xa9", std::string::npos, {"130", "end"}},
      {"pound sign", "\xc2\xa3", std::string::npos, {"156", "end"}},
      {"a character outside code page 437", "\xe2\x82\xac\xc3\xb8", std::string::npos, {"outside", "outside", "end"}},
      {"the editing keys as xterm and tmux send them",
       "\x1b[D\x1b[C\x1b[H\x1b[F\x1b[3~",
       std::string::npos,
       {"left", "right", "home", "end key", "delete", "end"}},
      {"Home and End of the Linux console and rxvt",
       "\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
       std::string::npos,
       {"home", "end key", "home", "end key", "end"}},
      {"the keys of a terminal in application mode",
       "\x1bOH\x1bOF\x1bOD\x1bOC",
       std::string::npos,
       {"home", "end key", "left", "right", "end"}},
      {"modified and other sequences have no name",
       "\x1b[1;5D\x1b[2~\x1b[5D\x1bOP",
       std::string::npos,
       {"none", "none", "none", "none", "end"}},
      {"a stray continuation byte", "\xa9z", std::string::npos, {"none", "122", "end"}},
      {"Backspace and Delete bytes", "\x08\x7f", std::string::npos, {"8", "127", "end"}},
  };
  for (const auto& c : cases) {
    ScriptedBytes bytes(c.bytes, c.gap);
    EXPECT_EQ(decodeAll(bytes), c.keys) << c.label;
  }
}

}  // namespace
}  // namespace kiv
