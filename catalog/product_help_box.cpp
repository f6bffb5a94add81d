#include "product_help_box.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "capitals.h"
#include "error.h"
#include "numbers.h"
#include "screen_kit.h"
#include "text.h"

namespace kiv {
namespace {

constexpr Colours kHighlight{14, 1};

constexpr unsigned kBlockBits = ProductHelpList::kBlockBits;
constexpr std::size_t kBlockSize = std::size_t{1} << kBlockBits;
constexpr std::size_t kMostBlocks = (std::size_t{std::numeric_limits<ProductHelpList::Entry>::max()} + 1) / kBlockSize;
constexpr std::size_t kFirstSeenSlots = 1024;

// The capitals of code page 437 as a table at hand: a million lines are compared byte by byte.
const std::array<std::uint8_t, 256> kCapitals = [] {
  std::array<std::uint8_t, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = capitalInCodePage(static_cast<std::uint8_t>(c));
  return table;
}();

std::uint8_t capital(char c) { return kCapitals[static_cast<std::uint8_t>(c)]; }

// The type of a line: what the field holds of it, without trailing blanks.
std::string_view typeOf(std::string_view line) { return trimmedRight(line.substr(0, ProductHelpList::kTypeWidth)); }

// The capitals of a type, with zeros behind them to whole words of eight bytes for its hash.
struct Capitals {
  explicit Capitals(std::string_view type) : size(type.size()) {
    for (std::size_t i = 0; i < type.size(); ++i) bytes[i] = static_cast<char>(capital(type[i]));
  }
  std::string_view text() const { return {bytes.data(), size}; }
  // Eight bytes at a time, each word mixed in by a multiplication, then every bit of the hash
  // stirred into all the others (the table takes its low bits, the tag its high ones).
  std::uint64_t hash() const {
    std::uint64_t h = size * 0x9E3779B97F4A7C15ull;
    for (std::size_t at = 0; at < size; at += 8) {
      std::uint64_t word;
      std::memcpy(&word, bytes.data() + at, 8);
      h = (h ^ word) * 0xFF51AFD7ED558CCDull;
      h ^= h >> 32;
    }
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 33);
  }

  std::array<char, (ProductHelpList::kTypeWidth + 7) / 8 * 8> bytes{};
  std::size_t size;
};

// The tag of a hash in the table beside the entries: never 0, which marks a free place.
std::uint8_t tagOf(std::uint64_t hash) { return static_cast<std::uint8_t>(1 + (hash >> 56) % 255); }

// Whether the type begins with the wanted text, given in capitals.
bool beginsWith(std::string_view type, std::string_view wanted) {
  if (type.size() < wanted.size()) return false;
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    if (capital(type[i]) != static_cast<std::uint8_t>(wanted[i])) return false;
  }
  return true;
}

// Whether the type is the text given in capitals.
bool sameInCapitals(std::string_view type, std::string_view capitals) {
  return type.size() == capitals.size() && beginsWith(type, capitals);
}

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

ProductHelpList::ProductHelpList() = default;
ProductHelpList::~ProductHelpList() = default;
ProductHelpList::ProductHelpList(ProductHelpList&&) noexcept = default;
ProductHelpList& ProductHelpList::operator=(ProductHelpList&&) noexcept = default;

std::string ProductHelpList::comparedAs(std::string_view text) { return capitalsInCodePage(trimmedRight(text)); }

std::string_view ProductHelpList::text(Entry entry) const {
  const char* at = blocks_[entry >> kBlockBits].get() + (entry & (kBlockSize - 1));
  return {at + 1, static_cast<std::uint8_t>(*at)};
}

void ProductHelpList::add(std::string_view line) {
  const std::string_view type = typeOf(line);
  if (type.empty()) return;
  if ((count_ + 1) * 10 > tags_.size() * 7) grow();
  const Capitals capitals(type);
  const std::uint64_t hash = capitals.hash();
  const std::uint8_t tag = tagOf(hash);
  const std::size_t mask = tags_.size() - 1;
  // The tags are looked at first, so that a type is compared only with those of its tag.
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    if (tags_[slot] == 0) {
      tags_[slot] = tag;
      seen_[slot] = store(type);
      ++count_;
      return;
    }
    if (tags_[slot] == tag && sameInCapitals(text(seen_[slot]), capitals.text())) return;
  }
}

void ProductHelpList::complete() {
  tags_ = {};
  seen_ = {};
}

void ProductHelpList::grow() {
  std::size_t slots = kFirstSeenSlots;
  while ((count_ + 1) * 10 > slots * 7) slots *= 2;
  // The old table goes before the new one is made: the table is made anew from the blocks, the
  // types one behind the other, so that the two are never held at once.
  tags_ = {};
  seen_ = {};
  tags_.assign(slots, 0);
  seen_.assign(slots, 0);
  forEachEntry([&](Entry entry, std::string_view type) {
    const std::uint64_t hash = Capitals(type).hash();
    std::size_t slot = hash & (slots - 1);
    while (tags_[slot] != 0) slot = (slot + 1) & (slots - 1);
    tags_[slot] = tagOf(hash);
    seen_[slot] = entry;
  });
}

ProductHelpList::Entry ProductHelpList::store(std::string_view type) {
  if (blocks_.empty() || filled_.back() + 1 + type.size() > kBlockSize) {
    if (blocks_.size() == kMostBlocks) {
      throw Error(ErrorKind::kFile, "records.hlp", "read", "more product types than the help can hold");
    }
    // Not cleared: the memory is taken only as far as the types fill it.
    blocks_.push_back(std::unique_ptr<char[]>(new char[kBlockSize]));
    filled_.push_back(0);
  }
  const std::size_t block = blocks_.size() - 1;
  char* at = blocks_[block].get() + filled_[block];
  at[0] = static_cast<char>(type.size());
  std::copy(type.begin(), type.end(), at + 1);
  const Entry entry = static_cast<Entry>((block << kBlockBits) | filled_[block]);
  filled_[block] += static_cast<std::uint32_t>(1 + type.size());
  return entry;
}

std::vector<ProductHelpList::Entry> ProductHelpList::beginningWith(std::string_view prefix) const {
  const std::string wanted = comparedAs(prefix);
  std::vector<Entry> found;
  if (wanted.empty()) found.reserve(count_);
  forEachEntry([&](Entry entry, std::string_view type) {
    if (beginsWith(type, wanted)) found.push_back(entry);
  });
  return found;
}

std::vector<ProductHelpList::Entry> ProductHelpList::beginningWith(std::string_view prefix,
                                                                   const std::vector<Entry>& among) const {
  const std::string wanted = comparedAs(prefix);
  std::vector<Entry> found;
  for (const Entry entry : among) {
    if (beginsWith(text(entry), wanted)) found.push_back(entry);
  }
  return found;
}

ProductHelpBox::ProductHelpBox(TextConsole& console, const FieldPlace& field, int bottomRow,
                               const ProductHelpList& list)
    : console_(console),
      field_(field),
      bottom_(bottomRow),
      list_(list),
      covered_(console.screen(), top(), left(), bottomRow - top() + 1, width()) {}

ProductHelpBox::~ProductHelpBox() = default;

std::size_t ProductHelpBox::mostShown() const {
  return static_cast<std::size_t>(std::clamp(bottom_ - 2, 0, static_cast<int>(kMostShown)));
}

void ProductHelpBox::offer(std::string_view text) {
  if (text_ && *text_ == text) {
    draw();
    return;
  }
  std::string compared = ProductHelpList::comparedAs(text);
  if (!text_) {
    matches_ = list_.beginningWith(text);
  } else if (compared != compared_) {
    matches_ = compared.starts_with(compared_) ? list_.beginningWith(text, matches_) : list_.beginningWith(text);
  }
  text_ = std::string(text);
  compared_ = std::move(compared);
  first_ = 0;
  highlight_.reset();
  draw();
}

void ProductHelpBox::down() {
  if (matches_.empty()) return;
  if (!highlight_) {
    highlight_ = first_;
  } else if (*highlight_ + 1 < matches_.size()) {
    ++*highlight_;
  }
  const std::size_t shown = std::min(matches_.size(), mostShown());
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
  return std::string(list_.text(matches_[*highlight_]));
}

void ProductHelpBox::withdraw() {
  if (!drawn_) return;
  covered_.restore(console_);
  drawn_.reset();
}

void ProductHelpBox::draw() {
  const std::size_t shown = std::min(matches_.size(), mostShown());
  const View view{first_, highlight_, shown, matches_.size()};
  if (drawn_ && *drawn_ == view) return;
  if (shown == 0) {
    withdraw();
    return;
  }
  // The box stands on the rows right above its bottom row, as many as its lines need.
  const int boxTop = bottom_ - static_cast<int>(shown) - 1;
  for (int row = top(); row < boxTop; ++row) covered_.restoreRow(console_, row);
  const std::size_t more = matches_.size() - shown;
  writeAt(console_, boxTop, left(), frameLine(frameTop(width()), " PRODUCT HELP "), colours::kFrame);
  for (std::size_t line = 0; line < shown; ++line) {
    const std::size_t match = first_ + line;
    std::string text(list_.text(matches_[match]).substr(0, field_.width));
    text.resize(field_.width, ' ');
    const bool lit = highlight_ && *highlight_ == match;
    const int row = boxTop + 1 + static_cast<int>(line);
    writeAt(console_, row, left(), std::string(1, glyph::kVertical), colours::kFrame);
    writeAt(console_, row, field_.column, text, lit ? kHighlight : colours::kFrame);
    writeAt(console_, row, field_.column + static_cast<int>(field_.width), std::string(1, glyph::kVertical),
            colours::kFrame);
  }
  const std::string caption = more == 0 ? std::string() : formatNumber(static_cast<long long>(more)) + "MORE ";
  writeAt(console_, bottom_, left(), frameLine(frameBottom(width()), caption), colours::kFrame);
  drawn_ = view;
}

}  // namespace kiv
