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
    return files.openPlainForReading(opened.path);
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
    const ssize_t n = files_.fileSystem().read(fd_, block_.get(), kBlockSize);
    if (n < 0) throwSystemError(name_, "read", errno);
    files_.progress();
    return static_cast<std::size_t>(n);
  });
}

void LineScan::rewind() {
  files_.attempt([this] {
    if (files_.fileSystem().rewind(fd_) != 0) throwSystemError(name_, "read from the start", errno);
  });
}

void LineScan::close() { release(); }

long long countLines(Files& files, std::string_view name) {
  long long lines = 0;
  readEachLine(files, name, [&](std::string_view) { ++lines; });
  return lines;
}

}  // namespace kiv
