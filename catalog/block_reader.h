// A file read as raw bytes, block by block, for the passes that need its bytes as they stand
// rather than its lines: each read is a step under the files' failure policy, and the file is
// closed when the reader goes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "files.h"

namespace kiv {

class BlockReader {
 public:
  // Reads the open descriptor, which it now owns, of the file at the path (the name its errors
  // give).
  BlockReader(Files& files, std::string path, int fd) : files_(files), path_(std::move(path)), fd_(fd) {}
  ~BlockReader() {
    if (fd_ >= 0) files_.fileSystem().close(fd_);
  }
  BlockReader(const BlockReader&) = delete;
  BlockReader& operator=(const BlockReader&) = delete;

  // The next block; empty at the end of the file. Throws Error.
  std::string_view next();
  // The status of the file open (fstat); false when it cannot be had.
  bool fileStatus(FileStatus& status) { return files_.fileSystem().fileStatus(fd_, status) == 0; }
  std::int64_t bytesRead() const { return read_; }
  // Closes the file; throws Error when close(2) fails (it is closed all the same).
  void close();

 private:
  Files& files_;
  std::string path_;
  int fd_;
  std::int64_t read_ = 0;
  std::vector<char> buffer_;
};

}  // namespace kiv
