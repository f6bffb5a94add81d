#include "chain_handoff.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hex.h"

namespace kiv {
namespace {

// The settings the chain started with go down it beside the terminal they belong to, so that a
// value from elsewhere (another terminal, or one made up) is never put on this one.
struct HandedDownSettings {
  struct termios settings;
  dev_t device;
  ino_t inode;
};

// The terminal on standard input, as the file system knows it.
bool terminalIdentity(dev_t& device, ino_t& inode) {
  struct stat st;
  if (::fstat(0, &st) != 0) return false;
  device = st.st_dev;
  inode = st.st_ino;
  return true;
}

// The descriptor number in the variable: decimal digits only, past standard error.
int descriptorIn(const char* variable) {
  const char* text = std::getenv(variable);
  if (text == nullptr || *text == '\0') return -1;
  int fd = -1;
  const char* end = text + std::strlen(text);
  const auto [rest, error] = std::from_chars(text, end, fd);
  if (error != std::errc() || rest != end || fd < 3) return -1;
  return fd;
}

// The descriptor that holds the folder's lock, to be left open by the next exec.
int gLockHandedDown = -1;

}  // namespace

bool saneTerminalSettings(const struct termios& t) {
  constexpr tcflag_t kLocal = ICANON | ECHO | ISIG;
  const tcflag_t size = t.c_cflag & CSIZE;
  return (t.c_lflag & kLocal) == kLocal && (t.c_oflag & OPOST) != 0 && (t.c_cflag & CREAD) != 0 &&
         (size == CS7 || size == CS8);
}

bool terminalSettingsOffered() { return std::getenv(kTerminalSettingsVariable) != nullptr; }

std::optional<struct termios> receiveTerminalSettings() {
  HandedDownSettings value;
  if (!fromHex(std::getenv(kTerminalSettingsVariable), &value, sizeof value)) return std::nullopt;
  dev_t device;
  ino_t inode;
  if (!terminalIdentity(device, inode) || value.device != device || value.inode != inode) return std::nullopt;
  if (!saneTerminalSettings(value.settings)) return std::nullopt;
  return value.settings;
}

void handDownTerminalSettings(const struct termios& settings) {
  ::unsetenv(kTerminalSettingsVariable);
  HandedDownSettings value;
  std::memset(&value, 0, sizeof value);  // the padding too goes down the chain
  value.settings = settings;
  if (!terminalIdentity(value.device, value.inode)) return;
  ::setenv(kTerminalSettingsVariable, toHex(&value, sizeof value).c_str(), 1);
}

int receiveScreen(std::size_t size) {
  const int fd = descriptorIn(kTerminalScreenVariable);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != static_cast<off_t>(size)) return -1;
  return fd;
}

void handDownScreen(int fd) { ::setenv(kTerminalScreenVariable, std::to_string(fd).c_str(), 1); }

int receiveFolderLock(const char* lockFile) {
  const int fd = descriptorIn(kFolderLockVariable);
  if (fd < 0 || fd > 1 << 20) return -1;
  struct stat held;
  struct stat here;
  if (::fstat(fd, &held) != 0 || ::lstat(lockFile, &here) != 0) return -1;
  if (!S_ISREG(held.st_mode) || held.st_dev != here.st_dev || held.st_ino != here.st_ino) return -1;
  return fd;
}

void handDownFolderLock(int fd) {
  gLockHandedDown = fd;
  if (fd < 0) {
    ::unsetenv(kFolderLockVariable);
  } else {
    ::setenv(kFolderLockVariable, std::to_string(fd).c_str(), 1);
  }
}

std::optional<std::uint8_t> receiveTypedAhead(const char* variable) {
  const char* text = std::getenv(variable);
  std::uint8_t byte = 0;
  if (fromHex(text, &byte, 1)) return byte;
  if (text != nullptr) ::unsetenv(variable);
  return std::nullopt;
}

void handDownTypedAhead(const char* variable, std::optional<std::uint8_t> byte) {
  if (byte) {
    ::setenv(variable, toHex(&*byte, 1).c_str(), 1);
  } else {
    ::unsetenv(variable);
  }
}

void execHandingOn(const char* path, char* const argv[]) {
  // The rest of the chain holds the lock through this descriptor; until now it was closed on
  // exec, so that no other program the suite runs (a print command) holds it.
  if (gLockHandedDown >= 0) ::fcntl(gLockHandedDown, F_SETFD, 0);
  ::execv(path, argv);
  const int error = errno;
  if (gLockHandedDown >= 0) ::fcntl(gLockHandedDown, F_SETFD, FD_CLOEXEC);
  errno = error;
}

}  // namespace kiv
