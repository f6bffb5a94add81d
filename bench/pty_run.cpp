// pty-run: runs a program on a fresh 80 x 25 pseudo-terminal (or one of the
// size given) and reports how long it took and how many bytes it wrote to the
// terminal, so screen output cost can be measured the way a user at a real
// terminal would pay for it.
//
//   pty-run [--key-after-output | --keys TEXT] [--dump FILE] [--size COLUMNSxROWS] [--timeout SECONDS]
//           PROGRAM [ARGS...]
//
// --keys types TEXT, all at once, as soon as the first output arrives (--key-after-output types
// one k); keys typed ahead stay in the terminal for the programs a chain starts next.
//
// Prints "elapsed_ms=<float> terminal_bytes=<n> exit=<status>" and exits with
// the program's status (128 + signal if it was killed, 124 on timeout).

#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <poll.h>
#include <signal.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <system_error>
#include <thread>

namespace kiv::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned short terminalColumns = 80;
constexpr unsigned short terminalRows = 25;
constexpr int timeoutStatus = 124;

struct Options {
    bool keyAfterOutput = false;
    std::string_view keys = "k";
    const char* dumpPath = nullptr;
    unsigned short columns = terminalColumns;
    unsigned short rows = terminalRows;
    unsigned timeoutSeconds = 60;
    char** command = nullptr;
};

int usage()
{
  std::fputs(
      "usage: pty-run [--key-after-output | --keys TEXT] [--dump FILE] [--size COLUMNSxROWS] "
      "[--timeout SECONDS] PROGRAM [ARGS...]\n",
      stderr);
  return 2;
}

bool parseOptions(int argc, char** argv, Options& options)
{
    int i = 1;
    for (; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--key-after-output") {
            options.keyAfterOutput = true;
        } else if (arg == "--keys" && i + 1 < argc) {
            options.keyAfterOutput = true;
            options.keys = argv[++i];
        } else if (arg == "--dump" && i + 1 < argc) {
            options.dumpPath = argv[++i];
        } else if (arg == "--size" && i + 1 < argc) {
          const std::string_view value = argv[++i];
          const char* end = value.data() + value.size();
          const auto [afterColumns, columnsError] = std::from_chars(value.data(), end, options.columns);
          if (columnsError != std::errc{} || afterColumns == end || *afterColumns != 'x') {
            return false;
          }
          const auto [afterRows, rowsError] = std::from_chars(afterColumns + 1, end, options.rows);
          if (rowsError != std::errc{} || afterRows != end || options.columns == 0 || options.rows == 0) {
            return false;
          }
        } else if (arg == "--timeout" && i + 1 < argc) {
          const std::string_view value = argv[++i];
          const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), options.timeoutSeconds);
          if (error != std::errc{} || end != value.data() + value.size() || options.timeoutSeconds == 0) {
            return false;
          }
        } else if (arg == "--") {
          ++i;
          break;
        } else if (arg.starts_with("--")) {
          return false;
        } else {
          break;
        }
    }
    if (i >= argc) {
        return false;
    }
    options.command = argv + i;
    return true;
}

// Kills the whole session the child leads, so a hung exec chain cannot
// outlive the run.
void killChild(pid_t child)
{
    if (kill(-child, SIGKILL) != 0) {
        kill(child, SIGKILL);
    }
}

// Waits for the child until the deadline; false if it did not end in time.
bool reapChild(pid_t child, Clock::time_point deadline, int& status)
{
    for (;;) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) {
            return true;
        }
        if (done < 0 && errno != EINTR) {
            std::perror("pty-run: waitpid");
            return false;
        }
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

int exitCodeOf(int status)
{
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    if (WIFSIGNALED(status)) {
        return 128 + WTERMSIG(status);
    }
    return 1;
}

[[noreturn]] void runChild(char** command)
{
    if (setenv("TERM", "xterm-256color", 1) != 0) {
        std::perror("pty-run: setenv");
        _exit(127);
    }
    execvp(command[0], command);
    // stderr is the terminal now; the parent passes this on as output.
    std::fprintf(stderr, "pty-run: cannot run %s: %s\n", command[0], std::strerror(errno));
    _exit(127);
}

int run(int argc, char** argv)
{
    Options options;
    if (!parseOptions(argc, argv, options)) {
        return usage();
    }

    std::FILE* dump = nullptr;
    if (options.dumpPath != nullptr) {
        dump = std::fopen(options.dumpPath, "wb");
        if (dump == nullptr) {
            std::perror("pty-run: open dump file");
            return 1;
        }
    }

    winsize size{};
    size.ws_col = options.columns;
    size.ws_row = options.rows;

    // Flush now so the child does not inherit and repeat buffered output.
    if (std::fflush(stdout) != 0) {
        std::perror("pty-run: flush");
        return 1;
    }
    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline = start + std::chrono::seconds(options.timeoutSeconds);
    int master = -1;
    const pid_t child = forkpty(&master, nullptr, nullptr, &size);
    if (child < 0) {
        std::perror("pty-run: forkpty");
        return 1;
    }
    if (child == 0) {
        runChild(options.command);
    }

    unsigned long long terminalBytes = 0;
    bool keySent = !options.keyAfterOutput;
    bool failed = false;
    bool timedOut = false;
    std::array<char, 1 << 16> buffer{};
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd watch{master, POLLIN, 0};
        const int ready = poll(&watch, 1, static_cast<int>(left.count()));
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            std::perror("pty-run: poll");
            failed = true;
            break;
        }
        if (ready == 0) {
            continue;
        }
        const ssize_t got = read(master, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            // EIO means every holder of the terminal has closed it: the run is over.
            if (errno != EIO) {
                std::perror("pty-run: read");
                failed = true;
            }
            break;
        }
        if (got == 0) {
            break;
        }
        terminalBytes += static_cast<unsigned long long>(got);
        if (dump != nullptr && std::fwrite(buffer.data(), 1, static_cast<std::size_t>(got), dump) !=
                                   static_cast<std::size_t>(got)) {
            std::perror("pty-run: write dump file");
            failed = true;
            break;
        }
        if (!keySent) {
            std::string_view keys = options.keys;
            while (!keys.empty()) {
                const ssize_t put = write(master, keys.data(), keys.size());
                if (put < 0 && errno == EINTR) {
                    continue;
                }
                if (put <= 0) {
                    break;
                }
                keys.remove_prefix(static_cast<std::size_t>(put));
            }
            if (!keys.empty()) {
                std::perror("pty-run: write keys");
                failed = true;
                break;
            }
            keySent = true;
        }
    }

    int status = 0;
    if (timedOut || failed || !reapChild(child, deadline, status)) {
        if (!failed) {
            timedOut = true;
        }
        killChild(child);
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    const Clock::time_point end = Clock::now();

    bool ok = !failed && !timedOut;
    if (close(master) != 0) {
        std::perror("pty-run: close terminal");
        ok = false;
    }
    if (dump != nullptr && std::fclose(dump) != 0) {
        std::perror("pty-run: close dump file");
        ok = false;
    }
    if (timedOut) {
        std::fprintf(stderr, "pty-run: %s did not finish within %u s; killed\n", options.command[0],
                     options.timeoutSeconds);
    }

    const double elapsedMs = std::chrono::duration<double, std::milli>(end - start).count();
    const int exitCode = timedOut ? timeoutStatus : exitCodeOf(status);
    if (std::printf("elapsed_ms=%.3f terminal_bytes=%llu exit=%d\n", elapsedMs, terminalBytes, exitCode) < 0 ||
        std::fflush(stdout) != 0) {
        std::perror("pty-run: write");
        ok = false;
    }
    if (timedOut) {
        return timeoutStatus;
    }
    if (!ok) {
        return exitCode != 0 ? exitCode : 1;
    }
    return exitCode;
}

} // namespace
} // namespace kiv::bench

int main(int argc, char** argv) { return kiv::bench::run(argc, argv); }
