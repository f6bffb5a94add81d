#include "line_scan.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "error.h"

namespace kiv {
namespace {

constexpr std::size_t kBlockSize = 64 * 1024;

}  // namespace

LineScan::Opened LineScan::open(Files& files, std::string_view name) {
  Opened opened{{}, -1};
  opened.fd = files.attempt([&] {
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

// The block is not cleared first: only what read(2) filled is ever looked at.
LineScan::LineScan(Files& files, Opened opened)
    : OpenFile(files, std::move(opened.path), opened.fd), block_(std::make_unique_for_overwrite<char[]>(kBlockSize)) {}

LineScan::~LineScan() = default;

std::size_t LineScan::fill() {
  return files_.attempt([this] {
    for (;;) {
      const ssize_t n = ::read(fd_, block_.get(), kBlockSize);
      if (n >= 0) {
        files_.progress();
        return static_cast<std::size_t>(n);
      }
      if (errno != EINTR) throwSystemError(name_, "read", errno);
    }
  });
}

void LineScan::rewind() {
  files_.attempt([this] {
    if (::lseek(fd_, 0, SEEK_SET) < 0) throwSystemError(name_, "read from the start", errno);
  });
}

void LineScan::close() { release(); }

long long countLines(Files& files, std::string_view name) {
  long long lines = 0;
  readEachLine(files, name, [&](std::string_view) { ++lines; });
  return lines;
}

}  // namespace kiv
