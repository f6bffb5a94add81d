#include "scripted_console.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>

#include "error.h"
#include "file_system.h"
#include "new_version.h"
#include "screen_file.h"

namespace kiv {
namespace {

std::optional<std::string> readWholeFile(FileSystem& fs, const std::string& path) {
  const int fd = fs.open(path, O_RDONLY, 0);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    throwSystemError(path, "open for reading", errno, ErrorKind::kScreen);
  }
  std::string text;
  char block[16384];
  for (;;) {
    const ssize_t n = fs.read(fd, block, sizeof block);
    if (n > 0) {
      text.append(block, static_cast<std::size_t>(n));
    } else if (n == 0) {
      break;
    } else {
      const int err = errno;
      fs.close(fd);
      throwSystemError(path, "read", err, ErrorKind::kScreen);
    }
  }
  fs.close(fd);
  return text;
}

}  // namespace

void replaceFileContents(const std::string& path, std::string_view contents) {
  FileSystem& fs = processFileSystem(FilePart::kScreen);
  NewVersion version(fs, [&path](NewVersion::Stage stage, int err, const std::string&) {
    switch (stage) {
      case NewVersion::Stage::kCreate:
        throwSystemError(path, "open for writing", err, ErrorKind::kScreen);
      case NewVersion::Stage::kSync:
      case NewVersion::Stage::kSyncFolder:
      case NewVersion::Stage::kDurable:
        throwSystemError(path, "write to the disk", err, ErrorKind::kScreen);
      case NewVersion::Stage::kClose:
        throwSystemError(path, "close", err, ErrorKind::kScreen);
      case NewVersion::Stage::kPlace:
      case NewVersion::Stage::kTakeOver:
        break;
    }
    throwSystemError(path, "put its new version in place", err, ErrorKind::kScreen);
  });
  version.create(path, newFileMode());
  for (std::size_t done = 0; done < contents.size();) {
    const ssize_t n = fs.write(version.descriptor(), contents.data() + done, contents.size() - done);
    if (n < 0) throwSystemError(path, "write", errno, ErrorKind::kScreen);
    done += static_cast<std::size_t>(n);
  }
  // No failure policy: a screen that cannot be saved ends the program with the report.
  StepRunner steps;
  version.commit(steps);
}

ScriptedDisplay::ScriptedDisplay(std::string screenFile, std::string historyDirectory)
    : screenFile_(std::move(screenFile)), historyDirectory_(std::move(historyDirectory)) {}

Screen ScriptedDisplay::initialScreen() {
  const std::optional<std::string> text = readWholeFile(processFileSystem(FilePart::kScreen), screenFile_);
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
