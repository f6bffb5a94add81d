#include "scripted_console.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

#include "error.h"
#include "new_version.h"
#include "screen_file.h"
#include "system_file_system.h"

namespace kiv {
namespace {

// The words for a failed stage of a new screen file.
constexpr NewVersion::StageWords kScreenStageWords =
    NewVersion::usualStageWords("open for writing", "put its new version in place");

// Writes the whole text to the file as a new version of it (new_version.h), so a reader never
// sees half a screen, through the screen files' part of the file-system seam. Throws Error.
void replaceFileContents(const std::string& path, std::string_view contents) {
  FileSystem& fs = processFileSystem(FilePart::kScreen);
  // A view of the screen, not the user's data: after a power cut the run that drew it is gone.
  NewVersion version(fs, path, kScreenStageWords, ErrorKind::kScreen, NewVersion::Lasting::kChain);
  version.create(path, fs.newFileMode());
  version.write(contents);
  // No failure policy: a screen that cannot be saved ends the program with the report.
  StepRunner steps;
  version.commit(steps);
}

}  // namespace

ScriptedDisplay::ScriptedDisplay(std::string screenFile, std::string historyDirectory)
    : screenFile_(std::move(screenFile)), historyDirectory_(std::move(historyDirectory)) {}

Screen ScriptedDisplay::initialScreen() {
  std::string text;
  if (processFileSystem(FilePart::kScreen).readWhole(screenFile_, text) != 0) {
    if (errno == ENOENT) return Screen{};
    throwSystemError(screenFile_, "read", errno, ErrorKind::kScreen);
  }
  try {
    return parseScreenFile(text);
  } catch (const Error& e) {
    throw Error(ErrorKind::kScreen, screenFile_, {}, e.what());
  }
}

void ScriptedDisplay::present(Screen& screen, Moment moment) {
  // Nothing is written at these moments, and the dirty marks stay set for a later call.
  if (moment == Moment::kBusy || moment == Moment::kEcho) return;
  // The file holds the whole screen, so no cell needs to stay marked.
  screen.dirty.reset();
  const std::string text = formatScreenFile(screen);
  // The numbered copy goes first: a driver that sees the screen file count a wait may read that
  // wait's copy at once.
  if (moment == Moment::kWait && !historyDirectory_.empty()) {
    char name[32];
    // The slash joins the name to the folder: wait 12 becomes "/0012.screen". Beyond 9999 the
    // number simply grows wider, and the buffer has room for any long.
    std::snprintf(name, sizeof name, "/%04ld.screen", screen.waits);
    replaceFileContents(historyDirectory_ + name, text);
  }
  replaceFileContents(screenFile_, text);
}

std::optional<Key> ScriptedKeyboard::readKey() { return decoder_.next(); }

std::optional<std::uint8_t> ScriptedKeyboard::next() {
  // A read interrupted by a signal is tried again; an end of input sets ended_ and so leaves the
  // loop.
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
  const int ready = systemFileSystem().awaitReady(0, Ready::kToRead, std::chrono::milliseconds(milliseconds));
  // Readable, or ended (a hang-up): the read tells which.
  if (ready > 0) return next();
  if (ready == 0) return std::nullopt;
  throwSystemError("standard input", "wait for a key", errno, ErrorKind::kKeyboard);
}

}  // namespace kiv
