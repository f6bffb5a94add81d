// The product help of the record editor: the lines of records.hlp (the product types list that
// menu entry H builds) offered in a box above the product types field while it is typed, so that
// one product type is typed one way.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "field_editor.h"
#include "screen.h"
#include "screen_kit.h"

namespace kiv {

// The product types of records.hlp in the file's order, each without its trailing blanks, with
// the capitals they are compared by.
class ProductHelpList {
 public:
  void add(std::string_view line);
  bool empty() const { return texts_.empty(); }
  std::size_t size() const { return texts_.size(); }
  const std::string& text(std::size_t i) const { return texts_[i]; }
  // The numbers of the lines that begin with the prefix, compared in the capitals of code page
  // 437, trailing blanks of the prefix ignored; every line for an empty prefix.
  std::vector<std::size_t> beginningWith(std::string_view prefix) const;

 private:
  std::vector<std::string> texts_;
  std::vector<std::string> capitals_;
};

// The box of the product types that begin with the text typed so far, standing right above the
// field: as many as fit between the top of the screen and the field (at most kMostShown) in the
// list's order, the highlighted one in other colours, and on the bottom line how many more match.
// It covers neither the field nor anything below it. What it covers is kept when the box is made
// and written back, cell for cell, when it shrinks or goes.
class ProductHelpBox final : public FieldChoices {
 public:
  static constexpr std::size_t kMostShown = 11;

  ProductHelpBox(TextConsole& console, const FieldPlace& field, const ProductHelpList& list);
  ~ProductHelpBox() override;
  ProductHelpBox(const ProductHelpBox&) = delete;
  ProductHelpBox& operator=(const ProductHelpBox&) = delete;

  void offer(std::string_view text) override;
  void down() override;
  void up() override;
  std::optional<std::string> highlighted() const override;
  void dropHighlight() override { highlight_.reset(); }
  void withdraw() override;

 private:
  // What the box shows; drawn only when it changed.
  struct View {
    std::size_t first = 0;                 // the match on the box's first line
    std::optional<std::size_t> highlight;  // the match highlighted
    std::size_t shownMatches = 0;
    std::size_t matches = 0;
    bool operator==(const View&) const = default;
  };

  void draw();
  int top() const { return field_.row - static_cast<int>(kMostShown) - 2; }
  int left() const { return field_.column - 1; }
  int width() const { return static_cast<int>(field_.width) + 2; }

  TextConsole& console_;
  FieldPlace field_;
  const ProductHelpList& list_;
  SavedCells covered_;  // the box's largest area
  std::optional<std::string> prefix_;
  std::vector<std::size_t> matches_;
  std::size_t first_ = 0;
  std::optional<std::size_t> highlight_;
  std::optional<View> drawn_;
};

}  // namespace kiv
