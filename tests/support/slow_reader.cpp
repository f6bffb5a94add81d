/*
 * Drains a named pipe on a thread of its own. The thread alone fills bytes_, so bytes() joins it
 * before handing the string out; the atomics carry progress to the test and hurry() to the thread.
 */
#include "slow_reader.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <vector>

namespace kiv::testing {

// O_NONBLOCK lets the open succeed before there is a writer.
SlowReader::SlowReader(const std::string& pipe, std::size_t block, std::chrono::milliseconds pause)
    : fd_(::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)), block_(block), pause_(pause) {
  thread_ = std::thread([this] { read(); });
}

SlowReader::~SlowReader() {
  hurry();
  if (thread_.joinable()) thread_.join();
  if (fd_ >= 0) ::close(fd_);
}

const std::string& SlowReader::bytes() {
  if (thread_.joinable()) thread_.join();
  return bytes_;
}

void SlowReader::read() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::vector<char> block(64 * 1024);
  while (std::chrono::steady_clock::now() < deadline) {
    const bool hurried = hurried_.load();
    const ssize_t n = ::read(fd_, block.data(), hurried ? block.size() : block_);
    if (n > 0) {
      bytes_.append(block.data(), static_cast<std::size_t>(n));
      size_.store(bytes_.size());
      if (!hurried) std::this_thread::sleep_for(pause_);
    } else if (n == 0 && !bytes_.empty()) {
      // A read of 0 means no writer yet as well as writer gone; only bytes already received tell
      // the two apart.
      break;
    } else {
      // No writer yet, or nothing written yet.
      struct pollfd wait = {fd_, POLLIN, 0};
      ::poll(&wait, 1, 20);
      // poll may return at once on a hang-up; the sleep keeps the loop from spinning.
      if (n == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  ended_.store(true);
}

}  // namespace kiv::testing
