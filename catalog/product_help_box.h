// The product help of the record editor: the product types of records.hlp (the list that menu
// entry H builds) offered in a box above the record box while the product types field is typed,
// so that one product type is typed one way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue.h"
#include "line_editor.h"
#include "screen.h"
#include "screen_kit.h"

namespace kiv {

// The product types of records.hlp, each once, in the order of its first line. A type is as much
// of a line as the product types field holds, its first kTypeWidth characters, without trailing
// blanks; two lines are one type when those are the same in the capitals of code page 437, as the
// box compares them. The types are kept in blocks of bytes, each behind its length, with no copy
// in capitals and nothing of a line past the type, so that a million lines take a few tens of
// megabytes and a file of very long lines no more than its types.
class ProductHelpList {
 public:
  static constexpr std::size_t kTypeWidth = CatalogueRecord::kProductTypes.width;
  // The types are kept in blocks of 1 MiB; an entry is the place of its length byte, the block's
  // number and the place in it, so that no table of places is needed besides the blocks.
  static constexpr unsigned kBlockBits = 20;
  // A type of the list; the entries of the list are in its order.
  using Entry = std::uint32_t;

  ProductHelpList();
  ~ProductHelpList();
  ProductHelpList(ProductHelpList&&) noexcept;
  ProductHelpList& operator=(ProductHelpList&&) noexcept;

  // Takes the line's type, unless the list holds it already or it is blank. Throws Error when
  // the list cannot hold more (some gigabytes of types).
  void add(std::string_view line);
  // Every line is added: the table that keeps each type once is let go, so that it takes no
  // memory while the list is looked at (an add after it makes the table again).
  void complete();
  bool empty() const { return count_ == 0; }
  std::size_t size() const { return count_; }
  std::string_view text(Entry entry) const;
  // The types that begin with the prefix, compared in the capitals of code page 437, the
  // prefix's trailing blanks ignored; every type for an empty prefix.
  std::vector<Entry> beginningWith(std::string_view prefix) const;
  // As beginningWith, looking only among the entries given (in the list's order): the matches of a
  // prefix are among those of every prefix of it.
  std::vector<Entry> beginningWith(std::string_view prefix, const std::vector<Entry>& among) const;
  // What a text is compared by: its capitals, without trailing blanks.
  static std::string comparedAs(std::string_view text);

 private:
  void grow();
  Entry store(std::string_view type);
  // Hands visit(entry, type) every type, in the list's order: the blocks from their first bytes.
  template <class Visit>
  void forEachEntry(Visit&& visit) const {
    for (std::size_t block = 0; block < blocks_.size(); ++block) {
      const char* const data = blocks_[block].get();
      for (std::size_t at = 0; at < filled_[block];) {
        const std::size_t length = static_cast<unsigned char>(data[at]);
        visit(static_cast<Entry>((block << kBlockBits) | at), std::string_view(data + at + 1, length));
        at += 1 + length;
      }
    }
  }

  std::vector<std::unique_ptr<char[]>> blocks_;
  std::vector<std::uint32_t> filled_;  // the bytes used of each block
  std::size_t count_ = 0;
  // The types by their hash, for adding each once: a table of places, each with a tag of the
  // hash (0 where the place is free) and the entry.
  std::vector<std::uint8_t> tags_;
  std::vector<Entry> seen_;
};

// The box of the product types that begin with the text typed so far, above a row of the form
// that it must leave uncovered: its bottom line on the row given, over the columns of the field
// and its edges, as many types as fit between that row and the top of the screen (at most
// kMostShown) in the list's order, the highlighted one in other colours, and on the bottom line
// how many more match. What it covers is kept when the box is made and written back, cell for
// cell, when it shrinks or goes.
class ProductHelpBox final : public FieldChoices {
 public:
  static constexpr std::size_t kMostShown = 11;

  ProductHelpBox(TextConsole& console, const FieldPlace& field, int bottomRow, const ProductHelpList& list);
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
  std::size_t mostShown() const;
  int top() const { return bottom_ - static_cast<int>(mostShown()) - 1; }
  int left() const { return field_.column - 1; }
  int width() const { return static_cast<int>(field_.width) + 2; }

  TextConsole& console_;
  FieldPlace field_;
  int bottom_;
  const ProductHelpList& list_;
  SavedCells covered_;  // the box's largest area
  std::optional<std::string> text_;
  std::string compared_;  // the text as the list compares it, for the matches
  std::vector<ProductHelpList::Entry> matches_;
  std::size_t first_ = 0;
  std::optional<std::size_t> highlight_;
  std::optional<View> drawn_;
};

}  // namespace kiv
