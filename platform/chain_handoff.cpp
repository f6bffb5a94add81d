#include "chain_handoff.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "hex.h"
#include "system_file_system.h"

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
  FileStatus st;
  if (systemFileSystem().fileStatus(0, st) != 0) return false;
  device = static_cast<dev_t>(st.device);
  inode = static_cast<ino_t>(st.inode);
  return true;
}

// The descriptor number in the text: decimal digits only, past standard error.
int descriptorIn(std::string_view text) {
  if (text.empty()) return -1;
  int fd = -1;
  const auto [rest, error] = std::from_chars(text.data(), text.data() + text.size(), fd);
  if (error != std::errc() || rest != text.data() + text.size() || fd < 3) return -1;
  return fd;
}

int descriptorInVariable(const char* variable) {
  const char* text = std::getenv(variable);
  return text == nullptr ? -1 : descriptorIn(std::string_view(text));
}

// The descriptors that hold the folder's lock (and that of the folder a linked catalogue lies in),
// to be left open by the next exec.
std::vector<int> gLocksHandedDown;

// The payload of a value "<process id>:<payload>" when the process id is this process's: exec
// keeps it, so the whole chain has one, and a value a shell or another chain left counts for
// nothing. std::nullopt for any other value.
std::optional<std::string_view> forThisProcess(const char* value) {
  if (value == nullptr) return std::nullopt;
  const std::string_view text(value);
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view process = text.substr(0, colon);
  if (process.empty() || process.find_first_not_of("0123456789") != std::string_view::npos ||
      process != std::to_string(::getpid())) {
    return std::nullopt;
  }
  return text.substr(colon + 1);
}

std::string markedForThisProcess(std::string_view payload) {
  return std::to_string(::getpid()) + ":" + std::string(payload);
}

// Whether the terminal's control characters are those of the settings: the chain's programs leave
// them as they found them (raw mode changes only VMIN and VTIME, which are no characters), so
// settings whose Ctrl-C or Ctrl-D differ from the terminal's were never this chain's.
bool sameControlCharacters(const struct termios& handed, const struct termios& now) {
  for (std::size_t i = 0; i < NCCS; ++i) {
    if (i == VMIN || i == VTIME) continue;
    if (handed.c_cc[i] != now.c_cc[i]) return false;
  }
  return true;
}

}  // namespace

bool saneTerminalSettings(const struct termios& t) {
  constexpr tcflag_t kLocal = ICANON | ECHO | ISIG;
  const tcflag_t size = t.c_cflag & CSIZE;
  return (t.c_lflag & kLocal) == kLocal && (t.c_oflag & OPOST) != 0 && (t.c_cflag & CREAD) != 0 &&
         (size == CS7 || size == CS8);
}

bool terminalSettingsOffered() { return std::getenv(kTerminalSettingsVariable) != nullptr; }

std::optional<struct termios> receiveTerminalSettings() {
  const std::optional<std::string_view> hex = forThisProcess(std::getenv(kTerminalSettingsVariable));
  HandedDownSettings value;
  if (!hex || !fromHex(*hex, &value, sizeof value)) return std::nullopt;
  dev_t device;
  ino_t inode;
  if (!terminalIdentity(device, inode) || value.device != device || value.inode != inode) return std::nullopt;
  if (!saneTerminalSettings(value.settings)) return std::nullopt;
  struct termios now;
  if (::tcgetattr(0, &now) != 0 || !sameControlCharacters(value.settings, now)) return std::nullopt;
  return value.settings;
}

void handDownTerminalSettings(const struct termios& settings) {
  ::unsetenv(kTerminalSettingsVariable);
  HandedDownSettings value;
  std::memset(&value, 0, sizeof value);  // the padding too goes down the chain
  value.settings = settings;
  if (!terminalIdentity(value.device, value.inode)) return;
  ::setenv(kTerminalSettingsVariable, markedForThisProcess(toHex(&value, sizeof value)).c_str(), 1);
}

int receiveScreen(std::size_t size) {
  const int fd = descriptorInVariable(kTerminalScreenVariable);
  FileStatus st;
  if (fd < 0 || processFileSystem(FilePart::kTerminalScreen).fileStatus(fd, st) != 0 || !st.isPlain() ||
      st.size != static_cast<std::int64_t>(size)) {
    return -1;
  }
  return fd;
}

void handDownScreen(int fd) { ::setenv(kTerminalScreenVariable, std::to_string(fd).c_str(), 1); }

int receiveFolderLock(const std::string& lockFile) {
  const char* text = std::getenv(kFolderLockVariable);
  if (text == nullptr) return -1;
  FileSystem& fs = processFileSystem(FilePart::kLock);
  FileStatus here;
  if (fs.linkStatus(lockFile, here) != 0) return -1;
  const std::string_view list(text);
  // At most two: the folder's own and that of the folder a linked catalogue lies in.
  for (std::size_t start = 0, tries = 0; start <= list.size() && tries < 2; ++tries) {
    const std::size_t comma = std::min(list.find(',', start), list.size());
    const int fd = descriptorIn(list.substr(start, comma - start));
    start = comma + 1;
    FileStatus held;
    if (fd < 0 || fd > 1 << 20 || fs.fileStatus(fd, held) != 0) continue;
    if (held.isPlain() && held.device == here.device && held.inode == here.inode) return fd;
  }
  return -1;
}

void handDownFolderLocks(const std::vector<int>& fds) {
  gLocksHandedDown.clear();
  std::string list;
  for (const int fd : fds) {
    if (fd < 0) continue;
    gLocksHandedDown.push_back(fd);
    list += (list.empty() ? "" : ",") + std::to_string(fd);
  }
  if (list.empty()) {
    ::unsetenv(kFolderLockVariable);
  } else {
    ::setenv(kFolderLockVariable, list.c_str(), 1);
  }
}

std::string receiveTypedAhead(const char* variable) {
  const char* text = std::getenv(variable);
  const std::optional<std::string_view> hex = forThisProcess(text);
  std::string bytes;
  if (hex && !hex->empty() && hex->size() <= 2 * kLongestTypedAhead) {
    bytes.resize(hex->size() / 2);
    if (fromHex(*hex, bytes.data(), bytes.size())) return bytes;
  }
  if (text != nullptr) ::unsetenv(variable);
  return {};
}

void handDownTypedAhead(const char* variable, std::string_view bytes) {
  if (bytes.empty() || bytes.size() > kLongestTypedAhead) {
    ::unsetenv(variable);
  } else {
    ::setenv(variable, markedForThisProcess(toHex(bytes.data(), bytes.size())).c_str(), 1);
  }
}

namespace {

// The words travel as hex digits of their bytes, so that no byte of a name (a file's, a queue's)
// is taken for anything but a character of the notice on the way.
constexpr std::string_view kNoticeWords = "words-";

bool isControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

}  // namespace

void handDownMenuNotice(std::string_view words) {
  words = words.substr(0, kMenuNoticeWidth);
  if (words.empty()) {
    ::unsetenv(kMenuNoticeVariable);
    return;
  }
  std::string value(kNoticeWords);
  for (const char c : words) {
    const auto byte = static_cast<unsigned char>(c);
    appendHex(value, isControl(byte) ? static_cast<unsigned char>('?') : byte);
  }
  ::setenv(kMenuNoticeVariable, markedForThisProcess(value).c_str(), 1);
}

std::string receiveMenuNotice() {
  const char* value = std::getenv(kMenuNoticeVariable);
  if (value == nullptr) return {};
  const std::optional<std::string_view> payload = forThisProcess(value);
  std::string words;
  if (payload && payload->starts_with(kNoticeWords)) {
    const std::string_view digits = payload->substr(kNoticeWords.size());
    if (!digits.empty() && digits.size() % 2 == 0 && digits.size() <= 2 * kMenuNoticeWidth) {
      words.resize(digits.size() / 2);
      const bool wellFormed =
          fromHex(digits, words.data(), words.size()) &&
          std::none_of(words.begin(), words.end(), [](char c) { return isControl(static_cast<unsigned char>(c)); });
      if (!wellFormed) words.clear();
    }
  }
  ::unsetenv(kMenuNoticeVariable);
  return words;
}

void execHandingOn(const char* path, char* const argv[]) {
  // The rest of the chain holds the lock through these descriptors; until now they were closed
  // on exec, so that no other program the suite runs (a print command) holds them.
  FileSystem& fs = processFileSystem(FilePart::kLock);
  for (const int fd : gLocksHandedDown) fs.setCloseOnExec(fd, false);
  ::execv(path, argv);
  const int error = errno;
  for (const int fd : gLocksHandedDown) fs.setCloseOnExec(fd, true);
  errno = error;
}

}  // namespace kiv
