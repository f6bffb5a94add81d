// The fields of a catalogue line: each lies at its fixed place and width, a short line gives
// short or empty fields, and together they are the first 98 characters of the line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "catalogue.h"

namespace {

void check(std::string_view field, std::string_view line, std::size_t start, std::size_t width) {
  const std::string_view wanted = start >= line.size() ? std::string_view() : line.substr(start, width);
  if (field != wanted) std::abort();
  // A field is a view of the line itself, never a copy that could outlive it unnoticed.
  if (!field.empty() && field.data() != line.data() + start) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Copied, so that a field reaching past the line is a fault the sanitizer sees.
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const kiv::CatalogueRecord record(bytes);
  check(record.manufacturer(), bytes, 0, 35);
  check(record.productTypes(), bytes, 35, 35);
  check(record.telephone(), bytes, 70, 15);
  check(record.catalogueMonth(), bytes, 85, 9);
  check(record.catalogueYear(), bytes, 94, 4);
  std::string whole(record.manufacturer());
  whole.append(record.productTypes()).append(record.telephone());
  whole.append(record.catalogueMonth()).append(record.catalogueYear());
  if (whole != std::string_view(bytes).substr(0, 98)) std::abort();
  if (record.line() != bytes) std::abort();
  return 0;
}
