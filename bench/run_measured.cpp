// run-measured: runs a program (and the programs it execs in its place, which keep its process)
// and reports the wall time and the peak resident memory of that process.
//   run-measured [--stdin FILE] PROGRAM [ARGS...]
// prints "elapsed_ms=<float> peak_rss_kib=<n> exit=<status>" on standard error and exits with the
// program's status.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  int first = 1;
  const char* input = nullptr;
  if (argc > 2 && std::strcmp(argv[1], "--stdin") == 0) {
    input = argv[2];
    first = 3;
  }
  if (first >= argc) {
    std::fprintf(stderr, "usage: run-measured [--stdin FILE] PROGRAM [ARGS...]\n");
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    if (input != nullptr) {
      const int fd = ::open(input, O_RDONLY);
      if (fd < 0 || ::dup2(fd, 0) < 0) _exit(126);
    }
    ::execvp(argv[first], argv + first);
    _exit(127);
  }
  int status = 0;
  struct rusage usage{};
  ::wait4(child, &status, 0, &usage);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::fprintf(stderr, "elapsed_ms=%.3f peak_rss_kib=%ld exit=%d\n", ms, usage.ru_maxrss, code);
  return code;
}
