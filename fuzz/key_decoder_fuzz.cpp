// The key decoder on any bytes from the keyboard, some of them arriving late, and any byte
// handed down from the program before (KIV_TYPED_AHEAD's form, "<process id>:<hex>", here under a
// variable of the target's own). The input's first bytes say which of the first 32 waits for the
// rest of a key run out of time, whether the bytes are UTF-8 or code page 437, and what the
// variable holds, with this process's id before it or not.
// Every key takes at least one byte, the keys end only when the bytes do and nothing is held
// then, typing without Escape gives one key per byte with that byte as its character, a look at
// the next key (when the input says to look first) finds the key read next, and nothing hangs or
// reads past the input.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "key_decoder.h"

namespace {

constexpr const char* kVariable = "KIV_FUZZ_TYPED_AHEAD";

class FuzzBytes final : public kiv::ByteSource {
 public:
  FuzzBytes(std::vector<std::uint8_t> bytes, std::uint32_t late) : bytes_(std::move(bytes)), late_(late) {}

  std::optional<std::uint8_t> next() override {
    if (at_ == bytes_.size()) return std::nullopt;
    return bytes_[at_++];
  }
  std::optional<std::uint8_t> nextWithin(int milliseconds) override {
    // A look for a key already typed: every byte of the input has come.
    if (milliseconds == 0) return next();
    if (milliseconds < 0) std::abort();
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

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 6) return 0;
  const std::uint32_t late = data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<std::uint32_t>(data[3]) << 24);
  const bool codePage = (data[4] & 1) != 0;
  const bool handedDown = (data[4] & 2) != 0;
  const bool looking = (data[4] & 4) != 0;  // each key looked at first, as a printout does
  const bool thisProcess = (data[4] & 8) != 0;
  std::size_t at = 5;
  std::string payload(data[at++] % 9, '\0');
  for (char& c : payload) c = at < size ? static_cast<char>(data[at++]) : '0';
  // A NUL would end the variable's text early: such an input tells nothing new.
  if (payload.find('\0') != std::string::npos) return 0;
  const std::vector<std::uint8_t> typed(data + std::min(at, size), data + size);

  ::unsetenv(kVariable);
  std::vector<std::uint8_t> held;
  if (handedDown) {
    const std::string variable = (thisProcess ? std::to_string(::getpid()) + ":" : std::string()) + payload;
    ::setenv(kVariable, variable.c_str(), 1);
    bool hex = thisProcess && !payload.empty() && payload.size() % 2 == 0;
    for (std::size_t i = 0; hex && i < payload.size(); i += 2) {
      hex = hexDigit(payload[i]) >= 0 && hexDigit(payload[i + 1]) >= 0;
      if (hex) held.push_back(static_cast<std::uint8_t>(hexDigit(payload[i]) * 16 + hexDigit(payload[i + 1])));
    }
    if (!hex) held.clear();
  }
  // The bytes as the decoder meets them: those handed down first.
  std::vector<std::uint8_t> all = held;
  all.insert(all.end(), typed.begin(), typed.end());
  bool plain = true;  // no Escape, and no byte that UTF-8 reads as part of a character
  for (const std::uint8_t b : all) plain = plain && b != 27 && (codePage || b < 0x80);

  FuzzBytes bytes(typed, late);
  kiv::KeyDecoder decoder(bytes, handedDown ? kVariable : nullptr,
                          codePage ? kiv::TypedText::kCodePage437 : kiv::TypedText::kUtf8);
  std::size_t keys = 0;
  for (;;) {
    const std::optional<kiv::Key> looked = looking ? decoder.poll() : std::nullopt;
    const std::optional<kiv::Key> key = decoder.next();
    // What a look finds is the next key, unchanged.
    if (looked && (!key || key->hasCharacter != looked->hasCharacter || key->character != looked->character ||
                   key->named != looked->named)) {
      std::abort();
    }
    if (!key) break;
    if (plain && (!key->hasCharacter || key->character != all[keys])) std::abort();
    if (++keys > all.size()) std::abort();  // a key that took no byte
  }
  if (bytes.taken() != bytes.size()) std::abort();
  if (plain && keys != all.size()) std::abort();
  // Nothing is held at the end, so nothing is handed on.
  if (handedDown && std::getenv(kVariable) != nullptr) std::abort();
  return 0;
}
