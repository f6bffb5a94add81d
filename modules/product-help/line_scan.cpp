/*
 * Opens a file and reads it in blocks for the line loop of the header. The open and each read run
 * as steps of files.attempt, so failures meet the failure policy there. The path and descriptor
 * are obtained first, because the base class is built from them.
 */
#include "line_scan.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "error.h"

namespace kiv {
namespace {

// The border cases of the scan's test are built on this size.
constexpr std::size_t kBlockSize = 64 * 1024;

}  // namespace

LineScan::Opened LineScan::open(Files& files, std::string_view name) {
  Opened opened;
  opened.fd = files.attempt([&] {
    // Resolved inside the step, so a repeated attempt looks the name up afresh.
    opened.path = files.resolve(name);
    for (;;) {
      const int fd = ::open(opened.path.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd >= 0) return fd;
      if (errno != EINTR) throwSystemError(opened.path, "open for reading", errno);
    }
  });
  return opened;
}

LineScan::LineScan(Files& files, std::string_view name) : LineScan(files, open(files, name)) {}

LineScan::LineScan(Files& files, Opened opened)
    : OpenFile(files, std::move(opened.path), opened.fd), buffer_(kBlockSize) {}

LineScan::~LineScan() = default;

std::size_t LineScan::readBlock() {
  // Reading a block is one step: a failed read is read again.
  return files_.attempt([this]() -> std::size_t {
    if (fd_ < 0) throw Error(name_ + ": cannot read: the file is closed");
    for (;;) {
      const ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) throwSystemError(name_, "read", errno);
    }
  });
}

void LineScan::close() { release(); }

}  // namespace kiv
