// The record editor's product help list, made from any records.hlp: each type once, where its
// first line stands, as the box compares them (the capitals of code page 437 of a line's first 35
// characters, trailing blanks aside), and the types that begin with a prefix, found by a pass over
// the whole list or among the matches of a shorter prefix, are those the plain rules give. The
// first byte of the input repeats the lines, each time behind a number of its own, so that the
// table of the types seen grows many times over.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "capitals.h"
#include "product_help_box.h"
#include "reference_lines.h"

namespace {

// The type of a line the plain way; empty for a blank one.
std::string referenceType(std::string_view line) {
  std::string type(line.substr(0, kiv::ProductHelpList::kTypeWidth));
  while (!type.empty() && type.back() == ' ') type.pop_back();
  return type;
}

// The plain filter: the types whose capitals begin with the prefix's, its trailing blanks aside.
std::vector<std::string> referenceMatches(const std::vector<std::string>& types,
                                          const std::vector<std::string>& capitals, std::string_view prefix) {
  std::string wanted(prefix);
  while (!wanted.empty() && wanted.back() == ' ') wanted.pop_back();
  wanted = kiv::capitalsInCodePage(wanted);
  std::vector<std::string> found;
  for (std::size_t i = 0; i < types.size(); ++i) {
    if (capitals[i].starts_with(wanted)) found.push_back(types[i]);
  }
  return found;
}

// The lines whose starts are tried as prefixes.
constexpr std::size_t kPrefixLines = 8;

std::vector<std::string> texts(const kiv::ProductHelpList& list,
                               const std::vector<kiv::ProductHelpList::Entry>& entries) {
  std::vector<std::string> out;
  for (const kiv::ProductHelpList::Entry entry : entries) out.emplace_back(list.text(entry));
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int copies = 1 + data[0] % 16;
  const std::vector<kiv::fuzz::ReferenceLine> lines =
      kiv::fuzz::referenceLines(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  kiv::ProductHelpList list;
  std::vector<std::string> types;
  std::vector<std::string> capitals;
  std::unordered_set<std::string> seen;
  for (int copy = 0; copy < copies; ++copy) {
    for (const kiv::fuzz::ReferenceLine& line : lines) {
      const std::string text = copy == 0 ? line.text : std::to_string(copy) + line.text;
      list.add(text);
      const std::string type = referenceType(text);
      if (type.empty() || !seen.insert(kiv::capitalsInCodePage(type)).second) continue;
      types.push_back(type);
      capitals.push_back(kiv::capitalsInCodePage(type));
    }
  }
  list.complete();
  if (list.size() != types.size() || list.empty() != types.empty()) std::abort();
  const std::vector<kiv::ProductHelpList::Entry> all = list.beginningWith("");
  if (texts(list, all) != types) std::abort();
  // Prefixes from the lines themselves, each found by a whole pass and among those of its start.
  for (std::size_t i = 0; i < lines.size() && i < kPrefixLines; ++i) {
    const kiv::fuzz::ReferenceLine& line = lines[i];
    for (const std::size_t length : {std::size_t{1}, std::size_t{3}, line.text.size()}) {
      const std::string prefix = line.text.substr(0, length);
      const std::vector<std::string> wanted = referenceMatches(types, capitals, prefix);
      const std::vector<kiv::ProductHelpList::Entry> found = list.beginningWith(prefix);
      if (texts(list, found) != wanted) std::abort();
      const std::vector<kiv::ProductHelpList::Entry> start = list.beginningWith(prefix.substr(0, 1));
      if (texts(list, list.beginningWith(prefix, start)) != wanted) std::abort();
    }
  }
  return 0;
}
