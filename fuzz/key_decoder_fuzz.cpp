// The key decoder on any bytes from the keyboard, some of them arriving late: the first four
// bytes say which of the first 32 waits for the rest of a sequence run out of time. Every key
// takes at least one byte, the keys end only when the bytes do, and nothing hangs or reads past
// the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "key_decoder.h"

namespace {

class FuzzBytes final : public kiv::ByteSource {
 public:
  FuzzBytes(std::vector<std::uint8_t> bytes, std::uint32_t late) : bytes_(std::move(bytes)), late_(late) {}

  std::optional<std::uint8_t> next() override {
    if (at_ == bytes_.size()) return std::nullopt;
    return bytes_[at_++];
  }
  std::optional<std::uint8_t> nextWithin(int milliseconds) override {
    if (milliseconds <= 0) std::abort();
    const bool timesOut = waits_ < 32 && ((late_ >> waits_) & 1u) != 0;
    ++waits_;
    if (timesOut) return std::nullopt;
    return next();
  }
  std::size_t taken() const { return at_; }
  std::size_t size() const { return bytes_.size(); }

 private:
  std::vector<std::uint8_t> bytes_;
  std::uint32_t late_;
  std::size_t at_ = 0;
  unsigned waits_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const std::uint32_t late = data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<std::uint32_t>(data[3]) << 24);
  FuzzBytes bytes(std::vector<std::uint8_t>(data + 4, data + size), late);
  for (;;) {
    const std::size_t before = bytes.taken();
    const std::optional<kiv::Key> key = kiv::decodeKey(bytes);
    if (!key) {
      if (bytes.taken() != bytes.size()) std::abort();
      break;
    }
    if (bytes.taken() == before) std::abort();
    if (!key->hasCharacter && key->character != 0) std::abort();
  }
  return 0;
}
