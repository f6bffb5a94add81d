/*
 * Runs editLine on scripted keys and checks the text it returns, the bell and the screen. The
 * tests are mostly tables of cases, whose keys are joined from typed characters and named keys.
 * The fixture keeps one console for all cases of a test, and its edit() redraws the field row and
 * replaces the waiting keys before each run. Tests that count key waits or look at a single wait
 * build a display, keyboard and console for each case, so that the saved screens are those of that
 * case alone.
 */
#include "line_editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "error.h"
#include "fakes.h"
#include "screen_kit.h"

namespace kiv {
namespace {

using testing::FakeDisplay;
using testing::FakeKeyboard;

using Keys = std::vector<Key>;

// Control codes pass as characters too: "\r" is Enter, "\x1b" Escape, and 8 and 127 Backspace.
Keys typed(std::string_view text) {
  Keys keys;
  for (char c : text) keys.push_back(Key{true, static_cast<std::uint8_t>(c)});
  return keys;
}
// Without a character, the key gets past the text branch of editLine to its switch, except
// kOutsideCodePage, which goes to the field's rule.
Keys named(NamedKey key) { return {Key{false, 0, key}}; }
// The left list is taken by value, so a chain that begins with a shared constant such as kHome
// leaves it unchanged.
Keys operator+(Keys a, const Keys& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Enter is known by its character, 13, and so comes from typed() and not from a NamedKey.
const Keys kLeft = named(NamedKey::kLeft), kRight = named(NamedKey::kRight), kHome = named(NamedKey::kHome),
           kEnd = named(NamedKey::kEnd), kDelete = named(NamedKey::kDelete), kUp = named(NamedKey::kUp),
           kOutside = named(NamedKey::kOutsideCodePage), kEnter = typed("\r");

// Small letters as capitals, and a character outside the code page refused: a rule as the record
// editor's.
TypedCharacter capitalsOrBell(const Key& key) {
  // No characters together with refused makes editLine sound the bell and leave text and cursor
  // alone.
  if (!key.hasCharacter) return {{}, true};
  return {std::string(
      1, static_cast<char>(key.character >= 'a' && key.character <= 'z' ? key.character - 32 : key.character))};
}

class LineEditorTest : public ::testing::Test {
 protected:
  // The console is built from the display and the keyboard, so it must be declared after both.
  FakeDisplay display;
  FakeKeyboard keyboard;
  TextConsole console{display, keyboard};

  // Reads the screen as it stands now; rows and columns count from 1.
  std::string text(int row, int column, int length) {
    std::string out;
    for (int c = column; c < column + length; ++c)
      out.push_back(static_cast<char>(console.screen().at(row, c).character));
    return out;
  }
  // The field's row as a frame row of a box: "|", the dotted mask, "|", the rest of the row marked.
  void drawFieldRow(const FieldPlace& place) {
    writeAt(console, place.row, place.column - 1, "|" + std::string(place.width, '.') + "|", colours::kFrame);
    // The first column right of the closing "|". For a field at column 29, 10 wide, the frame
    // stands in 28 and 39, and the marks fill 40 to 80.
    const int after = place.column + static_cast<int>(place.width) + 1;
    if (after <= kColumns) writeAt(console, place.row, after, std::string(kColumns - after + 1, '#'), colours::kPanel);
  }
  std::optional<std::string> edit(const LineField& field, const Keys& keys, std::string_view initial = "") {
    // Replaces what the last case left unread: "ab\ncd" ends at the line feed, and its "cd" must
    // not start the next line.
    keyboard.keys.assign(keys.begin(), keys.end());
    drawFieldRow(field.place);
    return editLine(console, field, initial);
  }
};

TEST_F(LineEditorTest, KeysEditTheTextWhereTheCursorStands) {
  // Only the place is given, so longest has no practical limit and the 15 characters of the last
  // case pass a mask of 10.
  const LineField field{{10, 29, 10}};
  // A literal is split after \x7f where a hex digit follows, since "\x7fe" would be read as one
  // escape. In "widgxt", Left puts the cursor at 5, Backspace erases the x at 4, and the e goes in
  // there.
  const struct {
    const char* label;
    Keys keys;
    std::optional<std::string> text;
    std::string initial = "";
  } cases[] = {
      {"plain word", typed("valves\r"), "valves"},
      {"line feed ends it too", typed("ab\ncd"), "ab"},
      {"Backspace and 127 erase before the cursor",
       typed("abc\x08\x7f"
             "d\r"),
       "ad"},
      {"Backspace at the start does nothing", typed("\x08x") + kHome + typed("\x08\r"), "x"},
      {"Left, Backspace, a letter",
       typed("widgxt") + kLeft +
           typed("\x7f"
                 "e\r"),
       "widget"},
      {"Home and Delete", typed("xabc") + kHome + kDelete + kEnter, "abc"},
      {"Delete at the end does nothing", typed("ab") + kDelete + kEnter, "ab"},
      {"Home, End and Right",
       typed("bd") + kHome + typed("a") + kRight + typed("c") + kEnd + typed("e") + kRight + kEnter, "abcde"},
      {"Left at the start stays there", typed("b") + kLeft + kLeft + typed("a\r"), "ab"},
      {"control codes and keys without a use are no text", typed("a\x01\t") + kUp + kOutside + typed("b\r"), "ab"},
      {"blanks survive", typed(" a  \r"), " a  "},
      {"Escape gives nothing", typed("ab\x1b"), std::nullopt},
      {"Escape in the empty line", typed("\x1b"), std::nullopt},
      {"the initial text, the cursor behind it", typed("s\r"), "pumps", "pump"},
      {"more than the mask holds: the text goes on", typed("abcdefghijklmno\r"), "abcdefghijklmno"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(edit(field, c.keys, c.initial), c.text) << c.label;
    // The count runs on from case to case, so a single beep would fail this case and those after
    // it.
    EXPECT_EQ(console.screen().beeps, 0) << c.label;
    EXPECT_FALSE(console.screen().cursorVisible) << c.label;
  }
}

TEST_F(LineEditorTest, TheFieldsRuleMakesTheCharacterAndTheLongestRefusesMore) {
  // Mask and longest are both 5, so the text never passes the mask. With "abcdef", the f is
  // refused with the bell; Backspace then takes the E away and leaves room for the Z.
  const LineField field{{15, 34, 5}, 5, capitalsOrBell};
  const struct {
    const char* label;
    Keys keys;
    std::string text;
    long beeps;
  } cases[] = {
      {"the rule's characters", typed("ab1\r"), "AB1", 0},
      {"refused by the rule", typed("a") + kOutside + typed("b\r"), "AB", 1},
      {"the field full", typed("abcdefg\r"), "ABCDE", 2},
      {"full, then room again", typed("abcdef\x7fz\r"), "ABCDZ", 1},
  };
  for (const auto& c : cases) {
    // The console is shared and its beeps add up, so each case counts from here.
    const long before = console.screen().beeps;
    EXPECT_EQ(edit(field, c.keys), c.text) << c.label;
    EXPECT_EQ(console.screen().beeps - before, c.beeps) << c.label;
    // The line stays on the screen after Enter; columns 33 and 39 hold the frame, which must be
    // untouched.
    EXPECT_EQ(text(15, 33, 7), "|" + c.text + std::string(5 - c.text.size(), '.') + "|") << c.label;
  }
}

// What the line shows at each key wait: the text in 1/6, the dots again where it was erased, the
// cells past the mask as they were, the cursor on the cell of the next character.
TEST_F(LineEditorTest, ErasedCellsShowTheMaskAndWhatStoodPastIt) {
  const struct {
    const char* label;
    FieldPlace place;
    Keys keys;          // each a wait, Enter after them
    std::string shown;  // the row from the frame's left edge at the last wait
    int cursorColumn;
  } cases[] = {
      {"Backspace shows the dot again", {10, 29, 6}, typed("ab\x7f"), "|a.....|##", 30},
      {"Delete too", {10, 29, 6}, typed("abc") + kHome + kDelete, "|bc....|##", 29},
      {"Left: the cursor on the character", {10, 29, 6}, typed("abc") + kLeft, "|abc...|##", 31},
      {"past the mask over the cells right of it", {10, 70, 4}, typed("123456"), "|123456###", 76},
      {"erased past the mask: the cells as they stood", {10, 70, 4}, typed("123456\x7f\x7f\x7f"), "|123.|###", 73},
      {"the echo stops at column 80, the cursor too", {10, 74, 3}, typed("123456789"), "|1234567", 80},
      {"erased back from past the edge", {10, 74, 3}, typed("123456789\x7f\x7f\x7f\x7f\x7f\x7f\x7f"), "|12.|###", 76},
  };
  for (const auto& c : cases) {
    // A new display for each case, so that waits holds the screens of this line only.
    FakeDisplay d;
    FakeKeyboard k;
    TextConsole con(d, k);
    writeAt(con, c.place.row, c.place.column - 1, "|" + std::string(c.place.width, '.') + "|", colours::kFrame);
    const int after = c.place.column + static_cast<int>(c.place.width) + 1;
    if (after <= kColumns) writeAt(con, c.place.row, after, std::string(kColumns - after + 1, '#'), colours::kPanel);
    const Keys keys = c.keys + kEnter;
    k.keys.assign(keys.begin(), keys.end());
    ASSERT_TRUE(editLine(con, LineField{c.place}, ""));
    // Each key is one wait, Enter included.
    ASSERT_EQ(d.waits.size(), keys.size()) << c.label;
    // Saved while waiting for Enter, so it shows the effect of every key in c.keys.
    const Screen& last = d.waits.back();
    std::string shown;
    for (int col = c.place.column - 1; col < c.place.column - 1 + static_cast<int>(c.shown.size()); ++col) {
      shown.push_back(static_cast<char>(last.at(c.place.row, col).character));
    }
    EXPECT_EQ(shown, c.shown) << c.label;
    EXPECT_EQ(last.cursorRow, c.place.row) << c.label;
    // At column 74 there is room for 7 cells: after nine characters the cursor would stand at 83
    // and is held at 80.
    EXPECT_EQ(last.cursorColumn, c.cursorColumn) << c.label;
    EXPECT_TRUE(last.cursorVisible) << c.label;
    // The text in 1/6, the mask in 0/6, the cells past it in their own colours.
    for (int col = c.place.column - 1; col < c.place.column - 1 + static_cast<int>(c.shown.size()); ++col) {
      // The character alone tells which colours to expect, because no typed text here contains
      // "#", "." or "|".
      const char ch = shown[static_cast<std::size_t>(col - c.place.column + 1)];
      const Colours colours = ch == '#' ? colours::kPanel : ch == '.' || ch == '|' ? colours::kFrame : colours::kValue;
      EXPECT_EQ(last.at(c.place.row, col), styledCell(static_cast<std::uint8_t>(ch), colours)) << c.label << " " << col;
    }
    // Text written on past column 80 could go on in the next row, so its first cell must still be
    // blank.
    EXPECT_EQ(last.at(c.place.row + 1, 1).character, ' ') << c.label << ": no wrap";
  }
}

TEST_F(LineEditorTest, AWholeLineIsOneWaitWithAnEchoForEachKey) {
  const struct {
    LineWaits waits;
    std::size_t keyWaits;
    std::size_t echoes;
  } cases[] = {
      {LineWaits::kEachKey, 5, 0},
      {LineWaits::kWholeLine, 1, 4},
  };
  for (const auto& c : cases) {
    FakeDisplay d;
    FakeKeyboard k;
    TextConsole con(d, k);
    // Five keys: a, b, Backspace, c and Enter. Taken as a whole line, the first is the wait and
    // the other four are echoes.
    k.type(
        "ab\x7f"
        "c\r");
    EXPECT_EQ(editLine(con, LineField{{10, 29, 35}, 35, characterAsTyped, c.waits}, ""), "ac");
    EXPECT_EQ(d.waits.size(), c.keyWaits);
    EXPECT_EQ(con.screen().waits, static_cast<long>(c.keyWaits));
    EXPECT_EQ(std::count(d.moments.begin(), d.moments.end(), Moment::kEcho), static_cast<long>(c.echoes));
    // The first wait shows the cursor on the first dot.
    EXPECT_TRUE(d.waits.front().cursorVisible);
    // Nothing is typed yet at the first wait, so the cursor stands on the field's own column.
    EXPECT_EQ(d.waits.front().cursorColumn, 29);
  }
}

TEST_F(LineEditorTest, TheEndOfTheKeysCutsTheLineShort) {
  for (const LineWaits waits : {LineWaits::kEachKey, LineWaits::kWholeLine}) {
    // With no Enter, the third read finds no key. It is made through readKey in one round and
    // readLineKey in the other, and editLine must pass on the error of both instead of returning
    // "ab".
    keyboard.type("ab");
    try {
      editLine(console, LineField{{10, 29, 35}, 35, characterAsTyped, waits}, "");
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), "no more keys");
    }
  }
}

}  // namespace
}  // namespace kiv
