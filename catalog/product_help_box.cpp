/*
 * Filters a list of texts by the beginning typed so far and shows the matches in a box that grows
 * upwards from the row above the field. An offer renews the matches when the text differs from the
 * one before; down and up move just the highlight and the scroll position, both counted within the
 * matches, not the list. The constructor saves the cells beneath, so the box must be made before
 * anything is drawn over them.
 */
#include "product_help_box.h"

#include <algorithm>

#include "capitals.h"
#include "numbers.h"
#include "screen_kit.h"
#include "text.h"

namespace kiv {
namespace {

constexpr Colours kHighlight{14, 1};

// A frame line of the width with the caption (if any) in its middle.
std::string frameLine(std::string line, const std::string& caption) {
  // The two spare characters keep the corners whole; a longer caption is left out. In a line of
  // 20, a caption of 14 starts at (20 - 14) / 2 = 3.
  if (!caption.empty() && caption.size() + 2 <= line.size()) {
    line.replace((line.size() - caption.size()) / 2, caption.size(), caption);
  }
  return line;
}

}  // namespace

void ProductHelpList::add(std::string_view line) {
  const std::string_view text = trimmedRight(line);
  texts_.emplace_back(text);
  capitals_.push_back(capitalsInCodePage(text));
}

std::vector<std::size_t> ProductHelpList::beginningWith(std::string_view prefix) const {
  const std::string wanted = capitalsInCodePage(trimmedRight(prefix));
  std::vector<std::size_t> found;
  for (std::size_t i = 0; i < capitals_.size(); ++i) {
    if (std::string_view(capitals_[i]).starts_with(wanted)) found.push_back(i);
  }
  return found;
}

// field_ must be declared before covered_, because top(), left() and width() read it. The area is
// 13 rows high: 11 matches and two frame lines.
ProductHelpBox::ProductHelpBox(TextConsole& console, const FieldPlace& field, const ProductHelpList& list)
    : console_(console),
      field_(field),
      list_(list),
      covered_(console.screen(), top(), left(), field.row - top(), width()) {}

ProductHelpBox::~ProductHelpBox() = default;

void ProductHelpBox::offer(std::string_view text) {
  if (!prefix_ || *prefix_ != text) {
    prefix_ = std::string(text);
    matches_ = list_.beginningWith(text);
    first_ = 0;
    highlight_.reset();
  }
  draw();
}

void ProductHelpBox::down() {
  if (matches_.empty()) return;
  if (!highlight_) {
    highlight_ = first_;
  } else if (*highlight_ + 1 < matches_.size()) {
    ++*highlight_;
  }
  const std::size_t shown = std::min(matches_.size(), kMostShown);
  // Scrolls by just enough: with 20 matches and 11 shown from 0, a highlight on 11 gives first_ =
  // 11 + 1 - 11 = 1.
  if (*highlight_ >= first_ + shown) first_ = *highlight_ + 1 - shown;
}

void ProductHelpBox::up() {
  if (!highlight_) return;
  if (*highlight_ == 0) {
    highlight_.reset();
    return;
  }
  --*highlight_;
  if (*highlight_ < first_) first_ = *highlight_;
}

std::optional<std::string> ProductHelpBox::highlighted() const {
  if (!highlight_) return std::nullopt;
  return list_.text(matches_[*highlight_]);
}

void ProductHelpBox::withdraw() {
  if (!drawn_) return;
  covered_.restore(console_);
  drawn_.reset();
}

void ProductHelpBox::draw() {
  const std::size_t shown = std::min(matches_.size(), kMostShown);
  const View view{first_, highlight_, shown, matches_.size()};
  if (drawn_ && *drawn_ == view) return;
  if (shown == 0) {
    withdraw();
    return;
  }
  // The box stands on the rows right above the field, as many as its lines need.
  const int bottom = field_.row - 1;
  const int boxTop = bottom - static_cast<int>(shown) - 1;
  // Gives back the rows a taller box covered. For a field on row 20 with 3 matches, the box spans
  // rows 15 to 19, and rows 7 to 14 are restored.
  for (int row = top(); row < boxTop; ++row) covered_.restoreRow(console_, row);
  // Counts matches scrolled off above as well as below: 20 with 11 shown give 9 at any scroll
  // position.
  const std::size_t more = matches_.size() - shown;
  writeAt(console_, boxTop, left(), frameLine(frameTop(width()), " PRODUCT HELP "), colours::kFrame);
  for (std::size_t line = 0; line < shown; ++line) {
    const std::size_t match = first_ + line;
    std::string text = list_.text(matches_[match]).substr(0, field_.width);
    text.resize(field_.width, ' ');
    const bool lit = highlight_ && *highlight_ == match;
    writeAt(console_, boxTop + 1 + static_cast<int>(line), left(), std::string(1, glyph::kVertical), colours::kFrame);
    writeAt(console_, boxTop + 1 + static_cast<int>(line), field_.column, text, lit ? kHighlight : colours::kFrame);
    writeAt(console_, boxTop + 1 + static_cast<int>(line), field_.column + static_cast<int>(field_.width),
            std::string(1, glyph::kVertical), colours::kFrame);
  }
  const std::string caption = more == 0 ? std::string() : formatNumber(static_cast<long long>(more)) + "MORE ";
  writeAt(console_, bottom, left(), frameLine(frameBottom(width()), caption), colours::kFrame);
  drawn_ = view;
}

}  // namespace kiv
