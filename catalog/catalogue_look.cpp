/*
 * Judges catalog.dat by its first block alone, in a fixed order: NUL bytes, then a CSV header,
 * then line lengths, and the first test that fits gives the word. A file that throws on opening is
 * treated as an empty one.
 */
#include "catalogue_look.h"

#include <cerrno>
#include <vector>

#include "catalogue.h"
#include "csv_files.h"

namespace kiv {
namespace {

constexpr std::size_t kLookedAt = 64 * 1024;

// The first bytes of the file, up to the limit; empty when it cannot be read.
std::string firstBytes(Files& files) {
  std::string bytes;
  try {
    if (!files.exists("catalog.dat")) return bytes;
    const int fd = files.openPlainForReading(files.resolve("catalog.dat"));
    std::vector<char> block(kLookedAt);
    // One read may bring less than asked for, so it goes on until the limit; a failed read ends it
    // as the end of the file does.
    while (bytes.size() < kLookedAt) {
      const ssize_t got = files.fileSystem().read(fd, block.data(), kLookedAt - bytes.size());
      if (got <= 0) break;
      bytes.append(block.data(), static_cast<std::size_t>(got));
    }
    files.fileSystem().close(fd);
  } catch (const Error&) {
    bytes.clear();
  }
  return bytes;
}

}  // namespace

std::string notACatalogueWord(Files& files) {
  const std::string bytes = firstBytes(files);
  if (bytes.empty()) return {};
  if (bytes.find('\0') != std::string::npos) return "catalog.dat HOLDS NUL BYTES : IT DOES NOT LOOK LIKE A CATALOGUE";
  const std::string_view text = bytes;
  const std::size_t firstEnd = text.find('\n');
  if (looksLikeCsvHeader(text.substr(0, firstEnd))) {
    return "catalog.dat LOOKS LIKE A CSV FILE : catalog import READS CSV FILES";
  }
  // The whole lines looked at (the last one too when the file ends within them).
  long long lines = 0;
  long long odd = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    // At the limit, a piece without a line end may be a line cut short, so it is not counted.
    if (end == std::string_view::npos && bytes.size() >= kLookedAt) break;
    std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    ++lines;
    if (line.size() != CatalogueRecord::kLength) ++odd;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  // More than half must be odd: 5 of 10 lines pass, 6 do not.
  if (lines > 0 && 2 * odd > lines) return "catalog.dat LOOKS LIKE NO CATALOGUE : catalog import READS CSV FILES";
  return {};
}

}  // namespace kiv
