// A printer that takes its bytes slowly: a thread reads a named pipe a block at a time with a
// pause after each, until the writer has come and gone (or a minute has passed).
#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace kiv::testing {

class SlowReader {
 public:
  // Opens the pipe for reading at once, so that a printer on it is on; reads at most block bytes,
  // then pauses.
  explicit SlowReader(const std::string& pipe, std::size_t block = 2048,
                      std::chrono::milliseconds pause = std::chrono::milliseconds(4));
  ~SlowReader();
  SlowReader(const SlowReader&) = delete;
  SlowReader& operator=(const SlowReader&) = delete;

  std::size_t received() const { return size_.load(); }
  bool ended() const { return ended_.load(); }
  // From now on reads as fast as the bytes come, so that a test need not wait for what is left.
  void hurry() { hurried_.store(true); }
  // Everything the printer got, once it has ended.
  const std::string& bytes();

 private:
  void read();

  int fd_;
  std::size_t block_;
  std::chrono::milliseconds pause_;
  std::string bytes_;
  std::atomic<std::size_t> size_{0};
  std::atomic<bool> ended_{false};
  std::atomic<bool> hurried_{false};
  std::thread thread_;
};

}  // namespace kiv::testing
