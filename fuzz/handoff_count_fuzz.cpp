// The count kiv-h hands to kiv-j in temp.dat, read back from any temp.dat: the number the last
// line begins with, blanks skipped, 0 without a digit, never more than the largest count the
// bar's arithmetic takes; and temp.dat is gone afterwards.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "product_help.h"
#include "reference_lines.h"
#include "scratch_folder.h"
#include "system_file_system.h"

namespace {

constexpr long long kLargest = 1'000'000'000'000LL;

long long expectedCount(std::string_view last) {
  std::size_t i = 0;
  while (i < last.size() && last[i] == ' ') ++i;
  std::string digits;
  for (; i < last.size() && last[i] >= '0' && last[i] <= '9'; ++i) {
    if (digits.empty() && last[i] == '0') continue;  // leading zeros add nothing
    digits.push_back(last[i]);
  }
  if (digits.size() > 13) return kLargest;
  const long long value = digits.empty() ? 0 : std::stoll(digits);
  return value > kLargest ? kLargest : value;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kiv::fuzz::enterScratchFolder("temp.dat");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kiv::fuzz::writeWholeFile("temp.dat", data, size);
  kiv::Files files(kiv::systemFileSystem());
  const long long count = kiv::readHandoffCount(files);
  const std::string last = kiv::fuzz::lastReferenceLine(std::string_view(reinterpret_cast<const char*>(data), size));
  if (count != expectedCount(last)) std::abort();
  if (::access("temp.dat", F_OK) == 0) std::abort();
  return 0;
}
