#include "new_version.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace kiv {
namespace {

// Distinctive, so that removing what a killed run left can never take a file of the user's.
constexpr std::string_view kTemporaryMark = "~kiv-";
constexpr std::size_t kTemporaryLetters = 6;

std::string temporaryNameFor(FileSystem& fs, const std::string& stem) {
  static constexpr char kLetters[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  static unsigned long long state = 0;
  if (state == 0) state = fs.nameSeed();
  std::string name = stem + std::string(kTemporaryMark);
  for (std::size_t i = 0; i < kTemporaryLetters; ++i) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    name.push_back(kLetters[(state >> 33) % (sizeof kLetters - 1)]);
  }
  return name;
}

// The temporary files of new versions in progress, where a signal handler can reach them: plain
// buffers set before the file may exist and cleared once it has gone or taken its place. The
// first sort holds the most at once: its 27 letter files, each a draft until all are put in place.
constexpr int kSlots = 32;
// The longest path the system takes (PATH_MAX on Linux).
constexpr std::size_t kLongestPath = 4096;
char gTemporaryPaths[kSlots][kLongestPath];
volatile sig_atomic_t gTemporaryInUse[kSlots];

int holdTemporaryPath(const std::string& path) {
  if (path.size() >= kLongestPath) return -1;
  for (int slot = 0; slot < kSlots; ++slot) {
    if (gTemporaryInUse[slot]) continue;
    std::memcpy(gTemporaryPaths[slot], path.c_str(), path.size() + 1);
    // The name is complete before a handler can see the slot taken.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    gTemporaryInUse[slot] = 1;
    return slot;
  }
  return -1;  // more new versions at once than slots: the start-up clean-up still finds them
}

// Frees the slot, if one is held, and leaves slot at -1.
void releaseTemporaryPath(int& slot) noexcept {
  if (slot >= 0) gTemporaryInUse[slot] = 0;
  slot = -1;
}

}  // namespace

bool isTemporaryName(std::string_view name) {
  const std::size_t mark = name.rfind(kTemporaryMark);
  if (mark == std::string_view::npos || mark == 0) return false;
  const std::string_view letters = name.substr(mark + kTemporaryMark.size());
  if (letters.size() != kTemporaryLetters) return false;
  return std::all_of(letters.begin(), letters.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
}

std::string_view temporaryNameStem(std::string_view name) { return name.substr(0, name.rfind(kTemporaryMark)); }

void removeTemporaryFilesInProgress(void (*remove)(const char* path) noexcept) noexcept {
  for (int slot = 0; slot < kSlots; ++slot) {
    if (!gTemporaryInUse[slot]) continue;
    gTemporaryInUse[slot] = 0;
    remove(gTemporaryPaths[slot]);
  }
}

void removeTemporaryFile(FileSystem& fs, const std::string& path) noexcept {
  // A removal that fails is tried once more; what is still left goes at the next start.
  if (fs.unlink(path) != 0 && errno != ENOENT) fs.unlink(path);
}

void removeStrayTemporaryFilesIn(FileSystem& fs, const std::string& folder,
                                 const std::function<bool(std::string_view stem)>& isOwnStem) noexcept {
  try {
    for (const std::string& name : fs.listFolder(folder)) {
      if (!isTemporaryName(name) || !isOwnStem(temporaryNameStem(name))) continue;
      const std::string path = folder + "/" + name;
      FileStatus st;
      if (fs.linkStatus(path, st) != 0 || !st.isPlain() || !st.mine) continue;
      const int fd =
          fs.open(path, Open::kRead | Open::kNoFollow | Open::kNonBlocking | Open::kNoControllingTerminal, 0);
      if (fd < 0) continue;
      // Held while it is removed, so that a writer that has just made it and not yet locked it
      // finds its lock refused, or its file gone once it has the lock, and makes another.
      FileStatus held;
      if (fs.lockWhole(fd, Lock::kShared) == 0 && fs.fileStatus(fd, held) == 0 && held.inode == st.inode &&
          held.device == st.device) {
        removeTemporaryFile(fs, path);
      }
      fs.close(fd);
    }
  } catch (...) {
    // Names that cannot be had (no memory): what stays goes another time.
  }
}

NewVersion::NewVersion(FileSystem& fileSystem, Failure failure, Lasting lasting)
    : fs_(fileSystem), failure_(std::move(failure)), lasting_(lasting) {}

NewVersion::NewVersion(FileSystem& fileSystem, std::string subject, const StageWords& words, ErrorKind kind,
                       Lasting lasting)
    : NewVersion(
          fileSystem,
          [subject = std::move(subject), words, kind](Stage stage, int errnoValue, const std::string&) {
            throwSystemError(subject, words[static_cast<std::size_t>(stage)], errnoValue, kind);
          },
          lasting) {}

NewVersion::NewVersion(NewVersion&& other) noexcept
    : fs_(other.fs_),
      failure_(std::move(other.failure_)),
      lasting_(other.lasting_),
      target_(std::move(other.target_)),
      temporary_(std::move(other.temporary_)),
      slot_(other.slot_),
      fd_(other.fd_),
      lockFd_(other.lockFd_) {
  other.temporary_.clear();
  other.slot_ = -1;
  other.fd_ = -1;
  other.lockFd_ = -1;
}

NewVersion::~NewVersion() { abandon(); }

bool NewVersion::create(const std::string& target, unsigned mode, const std::string& stem, int* refused) {
  abandon();
  target_ = target;
  int opened = -1;
  for (int tries = 0; opened < 0 && tries < 100; ++tries) {
    temporary_ = temporaryNameFor(fs_, stem.empty() ? target : stem);
    // The name is where an ending signal finds it before the file exists, so that there is no
    // moment in which the file could be left. (A file of that name made by someone else is of the
    // suite's own pattern all the same.)
    slot_ = holdTemporaryPath(temporary_);
    opened = fs_.open(temporary_, Open::kWrite | Open::kCreate | Open::kExclusive | Open::kNoFollow, 0600);
    if (opened >= 0) {
      fd_ = opened;
      if (holdLock()) break;
      // Taken by a clean-up between its making and its lock: a new name.
      fs_.close(fd_);
      fd_ = opened = -1;
      releaseTemporaryPath(slot_);
      temporary_.clear();
      continue;
    }
    const int error = errno;
    releaseTemporaryPath(slot_);
    temporary_.clear();
    if (refused != nullptr && (error == EACCES || error == EROFS || error == EPERM)) {
      *refused = error;
      return false;
    }
    if (error != EEXIST) failure_(Stage::kCreate, error, target_);
  }
  if (opened < 0) failure_(Stage::kCreate, EEXIST, target_);
  // The new file gets the old one's permissions, or those of any new file.
  if (fs_.changeMode(fd_, mode) != 0) {
    const int error = errno;
    abandon();
    failure_(Stage::kCreate, error, target_);
  }
  return true;
}

void NewVersion::write(std::string_view& bytes) {
  std::size_t written = 0;
  const bool whole = fs_.writeAll(fd_, bytes, written) == 0;
  const int error = errno;
  bytes.remove_prefix(written);
  if (!whole) failure_(Stage::kWrite, error, target_);
}

void NewVersion::closeDescriptor() {
  if (fd_ < 0) return;
  const int fd = fd_;
  fd_ = -1;
  if (fs_.close(fd) != 0) failure_(Stage::kClose, errno, target_);
}

bool NewVersion::holdLock() noexcept {
  lockFd_ = fs_.duplicate(fd_);
  if (lockFd_ < 0) return true;
  if (fs_.lockWhole(lockFd_, Lock::kExclusive) != 0) {
    const int error = errno;
    fs_.close(lockFd_);
    lockFd_ = -1;
    // A clean-up holds it, about to remove it.
    return error != EAGAIN && error != EACCES;
  }
  // Removed before the lock came: the clean-up found it held by nobody.
  FileStatus st;
  return fs_.fileStatus(fd_, st) != 0 || st.links > 0;
}

void NewVersion::takeOver(NewVersion& other) {
  if (fs_.rename(other.temporary_, temporary_) != 0) failure_(Stage::kTakeOver, errno, target_);
  // The file at this name is the other's now, and so is the lock that holds it.
  if (lockFd_ >= 0) fs_.close(lockFd_);
  lockFd_ = other.lockFd_;
  other.lockFd_ = -1;
  other.placed();
  other.abandon();
}

void NewVersion::syncAndClose(StepRunner& steps) {
  if (lasting_ == Lasting::kChain) {
    closeDescriptor();
    return;
  }
  if (fd_ >= 0) {
    // On the disk before its name: a power cut after the rename must not leave an empty file.
    steps.attempt([&] {
      if (fs_.sync(fd_) != 0) failure_(Stage::kSync, errno, target_);
    });
    closeDescriptor();
    return;
  }
  steps.attempt([&] {
    if (const int error = syncClosedFile(fs_, temporary_); error != 0) failure_(Stage::kSync, error, target_);
  });
}

int syncClosedFile(FileSystem& fs, const std::string& path) noexcept {
  const int fd = fs.open(path, Open::kRead | Open::kNoFollow | Open::kNonBlocking, 0);
  if (fd < 0) return errno;
  int error = fs.sync(fd) == 0 ? 0 : errno;
  if (fs.close(fd) != 0 && error == 0) error = errno;
  return error;
}

int syncFolderOf(FileSystem& fs, const std::string& path) noexcept {
  const int fd = fs.open(folderOf(path), Open::kRead | Open::kFolder, 0);
  if (fd < 0) return errno;
  const int error = fs.sync(fd) == 0 ? 0 : errno;
  fs.close(fd);
  return error;
}

void NewVersion::placed() noexcept {
  releaseTemporaryPath(slot_);
  temporary_.clear();
  if (lockFd_ >= 0) fs_.close(lockFd_);
  lockFd_ = -1;
}

void NewVersion::commit(StepRunner& steps, const std::function<void()>& beforePlacing) {
  try {
    syncAndClose(steps);
    if (beforePlacing) beforePlacing();
    steps.attempt([&] {
      // rename(2) replaces the old file in one step: there is never a moment without the file.
      if (fs_.rename(temporary_, target_) != 0) failure_(Stage::kPlace, errno, target_);
    });
  } catch (...) {
    abandon();
    throw;
  }
  placed();
  // The new version is in place and whole by now, so a failure here is no save that failed: the
  // file stands, only its name might not outlive a power cut. Said all the same, as the user
  // must know that the change is not safe yet; a retry writes the folder again. What lasts for
  // the chain alone is in place by the rename.
  if (lasting_ == Lasting::kChain) return;
  steps.attempt([&] {
    if (const int error = syncFolderOf(fs_, target_); error != 0) failure_(Stage::kDurable, error, target_);
  });
}

std::string NewVersion::commitUnderNewName(StepRunner& steps, const std::function<std::string(int)>& nameFor) {
  std::string name;
  try {
    syncAndClose(steps);
    steps.attempt([&] {
      for (int number = 1;; ++number) {
        name = nameFor(number);
        if (fs_.renameNoReplace(temporary_, name) == 0) return;
        // A file system without a rename that refuses to replace: link(2) never replaces either.
        if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
          if (fs_.link(temporary_, name) == 0) {
            fs_.unlink(temporary_);
            return;
          }
        }
        if (errno != EEXIST) failure_(Stage::kPlace, errno, name);
      }
    });
  } catch (...) {
    abandon();
    throw;
  }
  placed();
  if (const int error = syncFolderOf(fs_, name); error != 0) {
    fs_.unlink(name);
    failure_(Stage::kSyncFolder, error, name);
  }
  return name;
}

void NewVersion::abandon() noexcept {
  if (fd_ >= 0) fs_.close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) removeTemporaryFile(fs_, temporary_);
  placed();
}

}  // namespace kiv
