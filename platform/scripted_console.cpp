#include "scripted_console.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>

#include "error.h"
#include "screen_file.h"

namespace kiv {
namespace {

std::optional<std::string> readWholeFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    throwSystemError(path, "open for reading", errno, ErrorKind::kScreen);
  }
  std::string text;
  char block[16384];
  for (;;) {
    const ssize_t n = ::read(fd, block, sizeof block);
    if (n > 0) {
      text.append(block, static_cast<std::size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      const int err = errno;
      ::close(fd);
      throwSystemError(path, "read", err, ErrorKind::kScreen);
    }
  }
  ::close(fd);
  return text;
}

}  // namespace

void replaceFileContents(const std::string& path, std::string_view contents) {
  const std::string temporary = path + ".new";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) throwSystemError(temporary, "open for writing", errno, ErrorKind::kScreen);
  std::size_t done = 0;
  while (done < contents.size()) {
    const ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      ::unlink(temporary.c_str());
      throwSystemError(temporary, "write", err, ErrorKind::kScreen);
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(temporary.c_str());
    throwSystemError(temporary, "close", err, ErrorKind::kScreen);
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(temporary.c_str());
    throwSystemError(temporary, "rename to " + path, err, ErrorKind::kScreen);
  }
}

ScriptedDisplay::ScriptedDisplay(std::string screenFile, std::string historyDirectory)
    : screenFile_(std::move(screenFile)), historyDirectory_(std::move(historyDirectory)) {}

Screen ScriptedDisplay::initialScreen() {
  const std::optional<std::string> text = readWholeFile(screenFile_);
  if (!text) return Screen{};
  try {
    return parseScreenFile(*text);
  } catch (const Error& e) {
    throw Error(ErrorKind::kScreen, screenFile_ + ": " + e.what());
  }
}

void ScriptedDisplay::present(Screen& screen, Moment moment) {
  if (moment == Moment::kBusy || moment == Moment::kEcho) return;
  screen.dirty.reset();
  const std::string text = formatScreenFile(screen);
  // The numbered copy goes first: a driver that sees the screen file count a wait may read that
  // wait's copy at once.
  if (moment == Moment::kWait && !historyDirectory_.empty()) {
    char name[32];
    std::snprintf(name, sizeof name, "/%04ld.screen", screen.waits);
    replaceFileContents(historyDirectory_ + name, text);
  }
  replaceFileContents(screenFile_, text);
}

std::optional<Key> ScriptedKeyboard::readKey() { return decoder_.next(); }

std::optional<std::uint8_t> ScriptedKeyboard::next() {
  while (!ended_) {
    unsigned char byte;
    const ssize_t n = ::read(0, &byte, 1);
    if (n == 1) return byte;
    if (n == 0) {
      ended_ = true;
    } else if (errno != EINTR) {
      throwSystemError("standard input", "read a key", errno, ErrorKind::kKeyboard);
    }
  }
  return std::nullopt;
}

std::optional<std::uint8_t> ScriptedKeyboard::nextWithin(int milliseconds) {
  if (ended_) return std::nullopt;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    struct pollfd wait = {0, POLLIN, 0};
    const int ready = ::poll(&wait, 1, std::max(0, static_cast<int>(left.count())));
    // Readable, or ended (a hang-up): the read tells which.
    if (ready > 0) return next();
    if (ready == 0) return std::nullopt;
    if (errno != EINTR) throwSystemError("standard input", "wait for a key", errno, ErrorKind::kKeyboard);
  }
}

}  // namespace kiv
