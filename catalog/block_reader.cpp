/*
 * Each call fills the same buffer again, so the view next returns holds its bytes only until the
 * following call.
 */
#include "block_reader.h"

#include <cerrno>

namespace kiv {
namespace {

constexpr std::size_t kBlock = 64 * 1024;

}  // namespace

std::string_view BlockReader::next() {
  if (buffer_.empty()) buffer_.resize(kBlock);
  const long got = files_.attempt([&] {
    const long n = files_.fileSystem().read(fd_, buffer_.data(), buffer_.size());
    if (n < 0) throwSystemError(path_, "read", errno);
    return n;
  });
  read_ += got;
  return std::string_view(buffer_.data(), static_cast<std::size_t>(got));
}

void BlockReader::close() {
  // fd_ is cleared first, so the destructor does not close the descriptor again after a throw.
  const int fd = fd_;
  fd_ = -1;
  if (files_.fileSystem().close(fd) != 0) throwSystemError(path_, "close", errno);
}

}  // namespace kiv
