// A fresh working folder for the fuzz targets that go through the files of the working
// directory; it is removed with the one file the target wrote when the run ends.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace kiv::fuzz {

inline void enterScratchFolder(const char* fileName) {
  static std::string folder;
  static std::string file;
  char pattern[] = "/tmp/kiv-fuzz-XXXXXX";
  if (::mkdtemp(pattern) == nullptr || ::chdir(pattern) != 0) std::abort();
  folder = pattern;
  file = folder + "/" + fileName;
  std::atexit([] {
    ::unlink(file.c_str());
    ::rmdir(folder.c_str());
  });
}

// Puts the bytes into the file of the working folder, replacing what it held.
inline void writeWholeFile(const char* name, const std::uint8_t* data, std::size_t size) {
  const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) std::abort();
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) std::abort();
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) std::abort();
}

}  // namespace kiv::fuzz
