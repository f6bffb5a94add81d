/*
 * Checks KeyDecoder against bytes scripted in memory, so no terminal is needed and no time really
 * passes. A case hands its bytes to ScriptedBytes, which plays their arrival, lets a decoder read
 * them, and compares the keys as the short texts describe() makes of them. decodeAll() reads until
 * the input ends, so an expected list closes with "end". In the hand-down tests two decoders in
 * one process stand for two programs and share nothing but an environment variable; both tests use
 * the same variable name, so they unset it before their first decoder is made.
 */
#include "key_decoder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace kiv {
namespace {

// Bytes as a terminal sends them, with one optional pause (in milliseconds) before a byte.
class ScriptedBytes final : public ByteSource {
 public:
  // pauseBefore is the zero-based index of the byte that comes late. The default, npos, is an
  // index position_ never reaches, so without it the bytes are all there at once, whatever the
  // pause.
  explicit ScriptedBytes(std::string bytes, std::size_t pauseBefore = std::string::npos, int pause = 0)
      : bytes_(std::move(bytes)), pauseAt_(pauseBefore), pause_(pause) {}
  // Stands for a read without a time limit: a pause still pending is simply over, because such a
  // read would have waited it out.
  std::optional<std::uint8_t> next() override {
    if (position_ >= bytes_.size()) return std::nullopt;
    // Forgetting the pause here keeps it from being met twice, and nextWithin() relies on this
    // when it passes its byte on to next().
    if (position_ == pauseAt_) pauseAt_ = std::string::npos;
    return static_cast<std::uint8_t>(bytes_[position_++]);
  }
  std::optional<std::uint8_t> nextWithin(int milliseconds) override {
    if (position_ >= bytes_.size()) return std::nullopt;
    if (position_ == pauseAt_) {
      // The pause passes while waiting: a byte later than the time is not there yet.
      if (pause_ > milliseconds) {
        // The time waited counts towards the pause. With a pause of 2000, a wait of 500 finds
        // nothing and leaves 1500; with a wait of 0 the pause stays as it is, so looking alone
        // never makes the byte arrive.
        pause_ -= milliseconds;
        return std::nullopt;
      }
    }
    // Reached with no pause pending here, or with one no longer than the wait: a pause of 300
    // against a limit of 500 yields the byte.
    return next();
  }

 private:
  std::string bytes_;
  std::size_t pauseAt_;
  // Milliseconds still to pass before the byte at pauseAt_ is there.
  int pause_;
  std::size_t position_ = 0;
};

// A character is given as its decimal code, so that control codes can be read in a failure message
// (Enter is "13"), and a key without one by its name. The texts must stay distinct, as the tests
// compare nothing else of a key.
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
        // Not plain "end", which already means that no key came.
        return "end key";
      case NamedKey::kDelete:
        return "delete";
      case NamedKey::kUp:
        return "up";
      case NamedKey::kDown:
        return "down";
      case NamedKey::kPageUp:
        return "page up";
      case NamedKey::kPageDown:
        return "page down";
      case NamedKey::kOutsideCodePage: {
        // Room enough for the longest code point: "outside U+10FFFF" is 16 characters and the
        // closing zero.
        char name[24];
        std::snprintf(name, sizeof name, "outside U+%04X", static_cast<unsigned>(key->codePoint));
        return name;
      }
      case NamedKey::kNone:
        return "none";
    }
  }
  return std::to_string(key->character);
}

// The closing "end" is stored before the loop returns, so a key too many or too few at the end of
// the input shows up in the comparison.
std::vector<std::string> decodeAll(KeyDecoder& decoder) {
  std::vector<std::string> keys;
  for (;;) {
    const std::optional<Key> key = decoder.next();
    keys.push_back(describe(key));
    if (!key) return keys;
  }
}

// Decodes as for a terminal: typed text is UTF-8, and with no variable named the environment is
// left alone.
std::vector<std::string> decodeAll(ByteSource& bytes) {
  KeyDecoder decoder(bytes);
  return decodeAll(decoder);
}

// Every sequence is sent at once and followed by a typed x: it must be one key without a
// character (the editing keys with their name, every other one with none), and the x must come
// through as the next key.
TEST(KeyDecoder, EverySequenceOfRealTerminalsIsOneKey) {
  const struct {
    const char* terminal;
    const char* key;
    // Built from a plain literal, which ends at its first zero byte; a case holding one would need
    // its length given.
    std::string bytes;
    const char* name;
  } sequences[] = {
      {"xterm, tmux, screen, rxvt", "cursor up", "\x1b[A", "up"},
      {"xterm, tmux, screen, rxvt", "cursor down", "\x1b[B", "down"},
      {"xterm, tmux, screen, rxvt", "cursor right", "\x1b[C", "right"},
      {"xterm, tmux, screen, rxvt", "cursor left", "\x1b[D", "left"},
      {"xterm (application cursor keys), tmux, screen", "cursor up", "\x1bOA", "up"},
      {"xterm (application cursor keys), tmux, screen", "cursor down", "\x1bOB", "down"},
      {"xterm (application cursor keys), tmux, screen", "cursor left", "\x1bOD", "left"},
      {"xterm (application cursor keys), tmux, screen", "cursor right", "\x1bOC", "right"},
      {"xterm", "Home", "\x1b[H", "home"},
      {"xterm", "End", "\x1b[F", "end key"},
      {"xterm (application cursor keys)", "Home", "\x1bOH", "home"},
      {"xterm (application cursor keys)", "End", "\x1bOF", "end key"},
      {"xterm", "keypad 5", "\x1b[E", "none"},
      {"xterm, Linux console, tmux, screen, rxvt", "Insert", "\x1b[2~", "none"},
      {"xterm, Linux console, tmux, screen, rxvt", "Delete", "\x1b[3~", "delete"},
      {"xterm, Linux console, tmux, screen, rxvt", "Page Up", "\x1b[5~", "page up"},
      {"xterm, Linux console, tmux, screen, rxvt", "Page Down", "\x1b[6~", "page down"},
      {"xterm, tmux, screen", "F1", "\x1bOP", "none"},
      {"xterm, tmux, screen", "F2", "\x1bOQ", "none"},
      {"xterm, tmux, screen", "F3", "\x1bOR", "none"},
      {"xterm, tmux, screen", "F4", "\x1bOS", "none"},
      {"xterm, tmux, screen, rxvt", "F5", "\x1b[15~", "none"},
      {"xterm, Linux console, tmux, screen, rxvt", "F6", "\x1b[17~", "none"},
      {"xterm, Linux console, tmux, screen, rxvt", "F10", "\x1b[21~", "none"},
      {"xterm, Linux console, tmux, screen, rxvt", "F11", "\x1b[23~", "none"},
      {"xterm, Linux console, tmux, screen, rxvt", "F12", "\x1b[24~", "none"},
      {"xterm, tmux", "Shift-Up", "\x1b[1;2A", "none"},
      {"xterm, tmux", "Ctrl-Right", "\x1b[1;5C", "none"},
      {"xterm, tmux", "Ctrl-Left", "\x1b[1;5D", "none"},
      {"xterm, tmux", "Alt-Left", "\x1b[1;3D", "none"},
      {"xterm, tmux", "Shift-F1", "\x1b[1;2P", "none"},
      {"xterm, tmux", "Ctrl-F5", "\x1b[15;5~", "none"},
      {"xterm, tmux", "Ctrl-Shift-Delete", "\x1b[3;6~", "none"},
      {"xterm (old), konsole", "Shift-F1", "\x1bO2P", "none"},
      {"xterm, tmux, screen, rxvt", "Shift-Tab", "\x1b[Z", "none"},
      {"xterm, rxvt (application keypad)", "keypad Enter", "\x1bOM", "none"},
      {"xterm, rxvt (application keypad)", "keypad 7", "\x1bOw", "none"},
      {"xterm, rxvt (application keypad)", "keypad *", "\x1bOj", "none"},
      {"xterm (application keypad)", "keypad 5", "\x1bOE", "none"},
      {"Linux console", "F1", "\x1b[[A", "none"},
      {"Linux console", "F2", "\x1b[[B", "none"},
      {"Linux console", "F3", "\x1b[[C", "none"},
      {"Linux console", "F4", "\x1b[[D", "none"},
      {"Linux console", "F5", "\x1b[[E", "none"},
      {"Linux console, tmux, screen", "Home", "\x1b[1~", "home"},
      {"Linux console, tmux, screen", "End", "\x1b[4~", "end key"},
      {"Linux console", "keypad 5", "\x1b[G", "none"},
      {"Linux console", "Pause", "\x1b[P", "none"},
      {"Linux console", "Shift-F1", "\x1b[25~", "none"},
      {"Linux console", "Shift-F8", "\x1b[34~", "none"},
      {"rxvt", "F1", "\x1b[11~", "none"},
      {"rxvt", "F4", "\x1b[14~", "none"},
      {"rxvt", "Home", "\x1b[7~", "home"},
      {"rxvt", "End", "\x1b[8~", "end key"},
      {"rxvt", "Shift-Up", "\x1b[a", "none"},
      {"rxvt", "Shift-Left", "\x1b[d", "none"},
      {"rxvt", "Ctrl-Up", "\x1bOa", "none"},
      {"rxvt", "Ctrl-Left", "\x1bOd", "none"},
      {"rxvt", "Shift-Insert", "\x1b[2$", "none"},
      {"rxvt", "Shift-Home", "\x1b[7$", "none"},
      {"rxvt", "Shift-F11", "\x1b[23$", "none"},
      {"rxvt", "Ctrl-F1", "\x1b[11^", "none"},
      {"rxvt", "Ctrl-Home", "\x1b[7^", "none"},
      {"rxvt", "Ctrl-Shift-F1", "\x1b[11@", "none"},
  };
  for (const auto& s : sequences) {
    // The x shows where the sequence was taken to end. After Escape "[[A", a decoder that stopped
    // at the second '[', itself in the range of final bytes, would give 65 before 120. After
    // Escape "[2$", one that read on past '$' would take the x as the final byte, and 120 would be
    // missing.
    ScriptedBytes bytes(s.bytes + "x");
    EXPECT_EQ(decodeAll(bytes), (std::vector<std::string>{s.name, "120", "end"})) << s.key << " of " << s.terminal;
  }
}

// Covers the places where one key stops and the next begins: time limits, bytes that break a
// sequence off, and broken UTF-8. A byte that breaks something off must appear as the next key,
// while a malformed character that is complete counts as one key: the ten bytes of the over-long e
// acute, the surrogate and the value past U+10FFFF give three "none".
TEST(KeyDecoder, NoTypedByteIsLost) {
  using Keys = std::vector<std::string>;
  constexpr std::size_t kNoPause = std::string::npos;
  const struct {
    const char* label;
    // Some literals are split in two because a hex escape takes in every hex digit after it:
    // "\xff" followed directly by C would be read as one escape that is too large.
    std::string bytes;
    std::size_t pauseBefore;
    // The pauses lie on either side of the decoder's limits of 50 and 500 milliseconds. 100 after
    // an Escape makes it a lone key; 200 or 300 inside a begun sequence is still waited for; 2000
    // is not, so the sequence becomes "none" and its late B arrives as the letter 66.
    int pause;
    Keys keys;
  } cases[] = {
      {"letters and Enter", "aX\r", kNoPause, 0, {"97", "88", "13", "end"}},
      {"Backspace and Delete bytes", "\x08\x7f", kNoPause, 0, {"8", "127", "end"}},
      {"a lone Escape, then a key", "\x1bk", 1, 100, {"27", "107", "end"}},
      {"Escape at the end", "\x1b", kNoPause, 0, {"27", "end"}},
      {"Escape and a letter at once: no Alt chord", "\x1bx", kNoPause, 0, {"27", "120", "end"}},
      {"Escape twice", "\x1b\x1b", kNoPause, 0, {"27", "27", "end"}},
      {"Escape, then a cursor key", "\x1b\x1b[A", kNoPause, 0, {"27", "up", "end"}},
      {"Escape, then Enter", "\x1b\r", kNoPause, 0, {"27", "13", "end"}},
      {"a sequence split by a pause", "\x1b[1;5Bx", 5, 200, {"none", "120", "end"}},
      {"the last byte of a sequence late", "\x1b[Bx", 2, 300, {"down", "120", "end"}},
      {"a sequence cut off by a long pause", "\x1b[1;5Bx", 5, 2000, {"none", "66", "120", "end"}},
      {"a control code inside a sequence", "\x1b[1\r", kNoPause, 0, {"none", "13", "end"}},
      {"an Escape inside a sequence", "\x1b[1\x1b[A", kNoPause, 0, {"none", "up", "end"}},
      {"a Linux console F1 cut short", "\x1b[[\r", kNoPause, 0, {"none", "13", "end"}},
      {"editing keys with a count or a modifier have no name",
       "\x1b[5D\x1b[1;2H\x1bO2D",
       kNoPause,
       0,
       {"none", "none", "none", "end"}},
      {"e acute in UTF-8", "\xc3\xa9", kNoPause, 0, {"130", "end"}},
      {"pound sign", "\xc2\xa3", kNoPause, 0, {"156", "end"}},
      {"characters outside code page 437",
       "\xe2\x82\xac\xc3\xb8",
       kNoPause,
       0,
       {"outside U+20AC", "outside U+00F8", "end"}},
      {"an over-long ASCII form", "\xc1\x81", kNoPause, 0, {"none", "end"}},
      {"an over-long e acute, a surrogate, past U+10FFFF",
       "\xe0\x83\xa9\xed\xa0\x80\xf4\x90\x80\x80",
       kNoPause,
       0,
       {"none", "none", "none", "end"}},
      {"a stray continuation byte", "\xa9z", kNoPause, 0, {"none", "122", "end"}},
      {"a lead byte, then no continuation", "\xe9xy", kNoPause, 0, {"none", "120", "121", "end"}},
      {"broken characters among letters",
       "AB\xff"
       "C\xc3"
       "D\xc3\x84"
       "E\xe2\x82"
       "F",
       kNoPause,
       0,
       {"65", "66", "none", "67", "none", "68", "142", "69", "none", "70", "end"}},
      {"a lead byte, then a cursor key", "\xc3\x1b[A", kNoPause, 0, {"none", "up", "end"}},
      {"a character split by a long pause", "\xc3\xa9", 1, 100, {"none", "none", "end"}},
  };
  for (const auto& c : cases) {
    ScriptedBytes bytes(c.bytes, c.pauseBefore, c.pause);
    EXPECT_EQ(decodeAll(bytes), c.keys) << c.label;
  }
}

// The scripted console's bytes are code page 437 already: a byte past ASCII is that character,
// not UTF-8, while its escape sequences decode as a terminal's.
TEST(KeyDecoder, CodePage437TextIsTakenAsItStands) {
  // As UTF-8 the first three bytes would be a stray byte and an e acute, "none" and "130"; here
  // they stay three characters, 142, 195 and 169.
  ScriptedBytes bytes("\x8e\xc3\xa9\x1b[D\x1bx");
  KeyDecoder decoder(bytes, nullptr, TypedText::kCodePage437);
  EXPECT_EQ(decodeAll(decoder), (std::vector<std::string>{"142", "195", "169", "left", "27", "120", "end"}));
}

// A program that starts another right after a key must not take the byte it read ahead with
// it: the next program's decoder finds it in the environment, bound to the process, which exec
// keeps.
TEST(KeyDecoder, AByteReadAheadIsHandedToTheNextProgram) {
  // A name of the test's own, so that the suite's variables are not touched.
  constexpr const char* kVariable = "KIV_TEST_TYPED_AHEAD";
  const std::string thisProcess = std::to_string(::getpid()) + ":";
  ::unsetenv(kVariable);
  {
    // The decoder must read the q to learn that the Escape stands alone, so q is held when next()
    // returns and goes into the variable as hex 71.
    ScriptedBytes bytes("\x1bq");
    KeyDecoder first(bytes, kVariable);
    EXPECT_EQ(describe(first.next()), "27");
    // An assertion that leaves the test, since the next line builds a string from this pointer and
    // may not do so from null.
    ASSERT_NE(std::getenv(kVariable), nullptr);
    EXPECT_EQ(std::string(std::getenv(kVariable)), thisProcess + "71");
  }
  // With no input of its own, the second decoder can have the q from the variable only.
  ScriptedBytes none("");
  KeyDecoder second(none, kVariable);
  EXPECT_EQ(decodeAll(second), (std::vector<std::string>{"113", "end"}));
  EXPECT_EQ(std::getenv(kVariable), nullptr) << "a byte taken is not handed on again";

  // A value a shell or another chain left, or no bytes at all, is ignored and cleared.
  for (const std::string& forged : {std::string("71"), std::string("1:71"), thisProcess + "zz", thisProcess + "7",
                                    thisProcess, thisProcess + "71" + std::string(2 * 64, '0')}) {
    ::setenv(kVariable, forged.c_str(), 1);
    // The typed a must be the first and only key, so nothing of the refused value may come before
    // it.
    ScriptedBytes typed("a");
    KeyDecoder third(typed, kVariable);
    EXPECT_EQ(decodeAll(third), (std::vector<std::string>{"97", "end"})) << forged;
    // The decoder received nothing, so its own handDown() leaves the variable alone; the clearing
    // has to happen while the value is received in the constructor.
    EXPECT_EQ(std::getenv(kVariable), nullptr) << forged;
  }
}

// A look at the keyboard gives the next key once its first byte has come, without taking it: the
// next look and the next read give the same key, and a byte still to come is not waited for.
TEST(KeyDecoder, PollLooksAtTheNextKeyWithoutTakingIt) {
  const struct {
    const char* label;
    std::string bytes;
    std::size_t pauseBefore;
    // "end" stands for an empty result of poll(), which means that no byte is waiting and not only
    // that the input is over.
    const char* looked;
    std::vector<std::string> keys;  // read afterwards
  } cases[] = {
      {"a letter", "ab", std::string::npos, "97", {"97", "98", "end"}},
      {"a cursor key, whole", "\x1b[Dx", std::string::npos, "left", {"left", "120", "end"}},
      {"a lone Escape and a letter typed at once", "\x1bx", std::string::npos, "27", {"27", "120", "end"}},
      {"a key not typed yet", "a", 0, "end", {"97", "end"}},
      {"nothing", "", std::string::npos, "end", {"end"}},
  };
  for (const auto& c : cases) {
    // The pause of 1000 matters only to the case that names an index. There both looks wait 0
    // milliseconds and find nothing, and the read afterwards waits and gets the a.
    ScriptedBytes bytes(c.bytes, c.pauseBefore, 1000);
    KeyDecoder decoder(bytes, nullptr, TypedText::kCodePage437);
    EXPECT_EQ(describe(decoder.poll()), c.looked) << c.label;
    // The second look must answer from the stored key. After Escape and x the x is already held,
    // and a look that decoded again would give 120.
    EXPECT_EQ(describe(decoder.poll()), c.looked) << c.label << ", looked at again";
    EXPECT_EQ(decodeAll(decoder), c.keys) << c.label;
  }
}

// A key looked at and not taken (while printing) is the next program's first key, whole: a letter,
// a cursor key's sequence, a UTF-8 letter, and what was read past it.
TEST(KeyDecoder, AKeyLookedAtIsHandedToTheNextProgramWhole) {
  constexpr const char* kVariable = "KIV_TEST_TYPED_AHEAD";
  const struct {
    const char* label;
    std::string typed;
    const char* looked;
    // The bytes of the key looked at, then those held after it. For the broken letter they are c3
    // and 78: hold() takes the x back out of the key's bytes, otherwise it would be handed on
    // twice, as c37878.
    const char* handed;  // the hex after the process id
  } cases[] = {
      {"a letter", "q", "113", "71"},
      {"a cursor key", "\x1b[A", "up", "1b5b41"},
      {"a function key", "\x1b[15~", "none", "1b5b31357e"},
      {"a letter in UTF-8", "\xc3\xa9", "130", "c3a9"},
      {"a broken UTF-8 letter and the byte that broke it", "\xc3x", "none", "c378"},
  };
  for (const auto& c : cases) {
    ::unsetenv(kVariable);
    std::vector<std::string> first;
    {
      // The decoder goes out of scope with its key never taken, as when a program starts the next
      // one; the variable must outlive it.
      ScriptedBytes bytes(c.typed);
      KeyDecoder decoder(bytes, kVariable);
      EXPECT_EQ(describe(decoder.poll()), c.looked) << c.label;
      ASSERT_NE(std::getenv(kVariable), nullptr) << c.label;
      EXPECT_EQ(std::string(std::getenv(kVariable)), std::to_string(::getpid()) + ":" + c.handed) << c.label;
    }
    ScriptedBytes none("");
    KeyDecoder next(none, kVariable);
    // Looking does not use the key up in the second program either: it stays in the variable until
    // next() takes it.
    EXPECT_EQ(describe(next.poll()), c.looked) << c.label;
    ScriptedBytes again(c.typed);
    // Made without a variable, so reading the same bytes for comparison cannot disturb what the
    // check below finds in the environment.
    KeyDecoder asTyped(again, nullptr);
    EXPECT_EQ(decodeAll(next), decodeAll(asTyped)) << c.label << ": the next program's keys as if typed there";
    EXPECT_EQ(std::getenv(kVariable), nullptr) << c.label << ": a key taken is not handed on again";
  }
}

}  // namespace
}  // namespace kiv
