#include "scripted_console.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "error.h"
#include "key_decoder.h"
#include "screen_file.h"

namespace kiv {
namespace {

std::optional<std::string> readWholeFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    throwSystemError(path, "open for reading", errno);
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
      throwSystemError(path, "read", err);
    }
  }
  ::close(fd);
  return text;
}

}  // namespace

void replaceFileContents(const std::string& path, std::string_view contents) {
  const std::string temporary = path + ".new";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) throwSystemError(temporary, "open for writing", errno);
  std::size_t done = 0;
  while (done < contents.size()) {
    const ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      ::unlink(temporary.c_str());
      throwSystemError(temporary, "write", err);
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(temporary.c_str());
    throwSystemError(temporary, "close", err);
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(temporary.c_str());
    throwSystemError(temporary, "rename to " + path, err);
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
    throw Error(screenFile_ + ": " + e.what());
  }
}

void ScriptedDisplay::present(Screen& screen, Moment moment) {
  if (moment == Moment::kBusy || moment == Moment::kEcho) return;
  screen.dirty.reset();
  const std::string text = formatScreenFile(screen);
  replaceFileContents(screenFile_, text);
  if (moment == Moment::kWait && !historyDirectory_.empty()) {
    char name[32];
    std::snprintf(name, sizeof name, "/%04ld.screen", screen.waits);
    replaceFileContents(historyDirectory_ + name, text);
  }
}

ScriptedKeyboard::ScriptedKeyboard() {
  const char* pending = std::getenv(kPendingVariable);
  if (pending != nullptr && std::strlen(pending) == 2) {
    pending_ = static_cast<std::uint8_t>(std::strtoul(pending, nullptr, 16));
  }
  ::unsetenv(kPendingVariable);
}

std::optional<Key> ScriptedKeyboard::readKey() {
  const std::optional<std::uint8_t> first = next();
  if (!first) return std::nullopt;
  if (*first != 27) return Key{true, *first};
  const std::optional<std::uint8_t> second = next();
  if (second == '[' || second == 'O') return decodeSequence(*second, *this);
  if (second) {
    // The byte after a lone Escape is the next key. Should this program start another before
    // taking it, the environment hands it on, so that no key is lost.
    pending_ = second;
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned>(*second));
    ::setenv(kPendingVariable, hex, 1);
  }
  return Key{true, 27};
}

std::optional<std::uint8_t> ScriptedKeyboard::next() {
  if (pending_) {
    const std::uint8_t byte = *pending_;
    pending_.reset();
    ::unsetenv(kPendingVariable);
    return byte;
  }
  for (;;) {
    unsigned char byte;
    const ssize_t n = ::read(0, &byte, 1);
    if (n == 1) return byte;
    if (n == 0) return std::nullopt;
    if (errno != EINTR) throwSystemError("standard input", "read a key", errno);
  }
}

}  // namespace kiv
