// read-floor: the floor a module's passes over its files are measured against: a plain loop
// that reads each file the given number of times in 64 KiB blocks and counts its line ends.
//   read-floor FILE COUNT [FILE COUNT ...]
// prints "elapsed_ms=<float> lines=<n>".
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 3 || argc % 2 == 0) {
    std::fprintf(stderr, "usage: read-floor FILE COUNT [FILE COUNT ...]\n");
    return 2;
  }
  std::vector<char> block(64 * 1024);
  long long lines = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 1; i + 1 < argc; i += 2) {
    const long passes = std::strtol(argv[i + 1], nullptr, 10);
    for (long pass = 0; pass < passes; ++pass) {
      const int fd = ::open(argv[i], O_RDONLY);
      if (fd < 0) {
        std::perror(argv[i]);
        return 1;
      }
      ssize_t n;
      while ((n = ::read(fd, block.data(), block.size())) > 0) {
        const char* p = block.data();
        const char* end = p + n;
        while ((p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)))) != nullptr) {
          ++lines;
          ++p;
        }
      }
      ::close(fd);
    }
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf("elapsed_ms=%.3f lines=%lld\n", ms, lines);
  return 0;
}
