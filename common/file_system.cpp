/*
 * Carries out file operations as thin system calls that report failure as -1, false or an empty
 * result with errno, and can put a counting layer in front that makes a chosen operation fail.
 * Callers ask processFileSystem for the file system of their part of the program. They get the one
 * shared system object or, in a build with KIV_FAULT_HOOK, a wrapper that counts each operation
 * passing through failsNow and otherwise hands it to the system object. The hook's settings are
 * read from the environment once, at the first call, and hold for the rest of the process.
 */
#include "file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kiv {
namespace {

// Repeats the call for as long as a signal interrupts it. Any other failure comes back at once
// with errno as the call left it. The deduced return type lets int and ssize_t calls share this
// loop.
template <class Call>
auto again(Call call) {
  for (;;) {
    const auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

// A lock of the type on the whole file, from its first byte to its end however it grows.
struct flock wholeFile(short type) {
  // Zeroing the whole structure also clears l_pid, which the F_OFD_ lock commands require to be 0.
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;
  return lock;
}

class SystemFileSystem final : public FileSystem {
 public:
  int open(const std::string& path, int flags, mode_t mode) override {
    // O_CLOEXEC is set in the open itself, so no moment exists in which a program started by
    // another thread could inherit the descriptor. The mode matters only when the flags create a
    // file.
    return again([&] { return ::open(path.c_str(), flags | O_CLOEXEC, mode); });
  }
  ssize_t read(int fd, void* buffer, std::size_t size) override {
    return again([&] { return ::read(fd, buffer, size); });
  }
  ssize_t write(int fd, const void* bytes, std::size_t size) override {
    // May take fewer bytes than asked; the count is passed on, and going on with the rest is the
    // caller's task.
    return again([&] { return ::write(fd, bytes, size); });
  }
  int close(int fd) override {
    // On Linux the descriptor is gone even when close(2) is interrupted: never close it twice.
    const int result = ::close(fd);
    // An interrupted close counts as success, since nothing is left for the caller to close.
    return result != 0 && errno == EINTR ? 0 : result;
  }
  int sync(int fd) override {
    return again([&] { return ::fsync(fd); });
  }
  int rewind(int fd) override { return ::lseek(fd, 0, SEEK_SET) < 0 ? -1 : 0; }
  int changeMode(int fd, mode_t mode) override {
    return again([&] { return ::fchmod(fd, mode); });
  }
  int rename(const std::string& from, const std::string& to) override { return ::rename(from.c_str(), to.c_str()); }
  int unlink(const std::string& path) override { return ::unlink(path.c_str()); }
  int makeFolder(const std::string& path, mode_t mode) override { return ::mkdir(path.c_str(), mode); }
  int createUnnamed(const std::string& name) override {
    const int fd = again([&] { return ::memfd_create(name.c_str(), MFD_CLOEXEC); });
    if (fd < 0) return -1;
    // memfd_create has no flag for appending, so it is set afterwards. Writes then go to the end
    // even when a rewind has moved the position.
    if (::fcntl(fd, F_SETFL, O_APPEND) != 0) {
      // The close may overwrite errno, so the cause of the failure is kept across it.
      const int error = errno;
      ::close(fd);
      errno = error;
      return -1;
    }
    return fd;
  }
  // Plain dup would lose close-on-exec, which this form sets on the new descriptor. The 0 is the
  // lowest descriptor number it may take.
  int duplicate(int fd) override { return ::fcntl(fd, F_DUPFD_CLOEXEC, 0); }
  int renameNoReplace(const std::string& from, const std::string& to) override {
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
  }
  int link(const std::string& from, const std::string& to) override { return ::link(from.c_str(), to.c_str()); }
  int truncate(int fd, off_t size) override {
    return again([&] { return ::ftruncate(fd, size); });
  }
  ssize_t readAt(int fd, void* buffer, std::size_t size, off_t offset) override {
    return again([&] { return ::pread(fd, buffer, size, offset); });
  }
  ssize_t writeAt(int fd, const void* bytes, std::size_t size, off_t offset) override {
    // On Linux, pwrite on a descriptor in append mode adds at the end whatever the offset, and
    // that includes descriptors from createUnnamed.
    return again([&] { return ::pwrite(fd, bytes, size, offset); });
  }
  int lockWhole(int fd, short type) override {
    struct flock lock = wholeFile(type);
    // The lock belongs to the open file description, so closing some other descriptor of the same
    // file does not drop it, as it would with F_SETLK. F_UNLCK as the type releases it.
    return ::fcntl(fd, F_OFD_SETLK, &lock);
  }
  int setCloseOnExec(int fd, bool closed) override { return ::fcntl(fd, F_SETFD, closed ? FD_CLOEXEC : 0); }
  // Making a name in a folder takes both write and search permission, hence the two bits.
  bool canWriteInto(const std::string& folder) override { return ::access(folder.c_str(), W_OK | X_OK) == 0; }
  int lockHeldByAnother(int fd) override {
    // A write lock conflicts with shared and exclusive locks alike, so probing with it finds
    // either. The kernel overwrites the probe with the conflicting lock, or sets its type to
    // F_UNLCK when there is none; locks of this same open file description do not count.
    struct flock probe = wholeFile(F_WRLCK);
    return ::fcntl(fd, F_OFD_GETLK, &probe) != 0 ? -1 : probe.l_type;
  }
  int accessMode(int fd) override {
    const int flags = ::fcntl(fd, F_GETFL);
    // Drops the other status flags: O_RDWR | O_APPEND comes back as O_RDWR.
    return flags < 0 ? -1 : flags & O_ACCMODE;
  }
  int fileStatus(int fd, struct stat& status) override { return ::fstat(fd, &status); }
  int linkStatus(const std::string& path, struct stat& status) override { return ::lstat(path.c_str(), &status); }
  int status(const std::string& path, struct stat& status) override { return ::stat(path.c_str(), &status); }
  bool canWrite(const std::string& path) override { return ::access(path.c_str(), W_OK) == 0; }
  std::optional<std::string> followLinks(const std::string& path) override {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) return std::nullopt;
    return std::string(resolved);
  }
  // A folder that cannot be opened gives the same empty list as one with no entries. The names
  // come in the order readdir yields them, which is not sorted.
  std::vector<std::string> listFolder(const std::string& folder) override {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
      while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name != "." && name != "..") names.emplace_back(name);
      }
      ::closedir(dir);
    }
    return names;
  }
};

}  // namespace

FileSystem& systemFileSystem() {
  static SystemFileSystem system;
  return system;
}

FaultInjectingFileSystem::FaultInjectingFileSystem(FileSystem& base, long failAt, int errnoValue, std::string logPath,
                                                   bool lasting)
    : base_(base), failAt_(failAt), errno_(errnoValue), logPath_(std::move(logPath)), lasting_(lasting) {}

// Counts one operation and tells whether it is to fail. With failAt_ at 3, counts 1 and 2 pass and
// 3 fails; 4 and later pass again unless lasting_ is set. An operation must call this exactly
// once, or the later numbers shift.
bool FaultInjectingFileSystem::failsNow(const char* operation, const std::string& subject) {
  ++count_;
  if (count_ < failAt_ || (count_ > failAt_ && !lasting_)) return false;
  if (!logPath_.empty()) {
    // The log is written through base_, so it neither adds to the count nor can itself be made to
    // fail here. If it cannot be opened, the fault still happens, only unrecorded.
    const int fd = base_.open(logPath_, O_WRONLY | O_APPEND | O_CREAT, 0666);
    if (fd >= 0) {
      const std::string entry = std::to_string(count_) + " " + operation + " " + subject + "\n";
      base_.write(fd, entry.data(), entry.size());
      base_.close(fd);
    }
  }
  // Set last, because the logging calls above may have changed errno.
  errno = errno_;
  return true;
}

int FaultInjectingFileSystem::open(const std::string& path, int flags, mode_t mode) {
  return failsNow("open", path) ? -1 : base_.open(path, flags, mode);
}

ssize_t FaultInjectingFileSystem::read(int fd, void* buffer, std::size_t size) {
  return failsNow("read", std::to_string(fd)) ? -1 : base_.read(fd, buffer, size);
}

ssize_t FaultInjectingFileSystem::write(int fd, const void* bytes, std::size_t size) {
  return failsNow("write", std::to_string(fd)) ? -1 : base_.write(fd, bytes, size);
}

int FaultInjectingFileSystem::close(int fd) {
  if (!failsNow("close", std::to_string(fd))) return base_.close(fd);
  // As on Linux: the descriptor is closed all the same.
  base_.close(fd);
  // Set again, since the real close may have overwritten what failsNow left.
  errno = errno_;
  return -1;
}

int FaultInjectingFileSystem::sync(int fd) { return failsNow("sync", std::to_string(fd)) ? -1 : base_.sync(fd); }

int FaultInjectingFileSystem::rewind(int fd) { return failsNow("rewind", std::to_string(fd)) ? -1 : base_.rewind(fd); }

int FaultInjectingFileSystem::changeMode(int fd, mode_t mode) {
  return failsNow("chmod", std::to_string(fd)) ? -1 : base_.changeMode(fd, mode);
}

int FaultInjectingFileSystem::rename(const std::string& from, const std::string& to) {
  return failsNow("rename", from) ? -1 : base_.rename(from, to);
}

int FaultInjectingFileSystem::unlink(const std::string& path) {
  return failsNow("unlink", path) ? -1 : base_.unlink(path);
}

int FaultInjectingFileSystem::makeFolder(const std::string& path, mode_t mode) {
  return failsNow("make folder", path) ? -1 : base_.makeFolder(path, mode);
}

int FaultInjectingFileSystem::createUnnamed(const std::string& name) {
  return failsNow("create unnamed", name) ? -1 : base_.createUnnamed(name);
}

int FaultInjectingFileSystem::duplicate(int fd) {
  return failsNow("duplicate", std::to_string(fd)) ? -1 : base_.duplicate(fd);
}

int FaultInjectingFileSystem::renameNoReplace(const std::string& from, const std::string& to) {
  // Logged under the same word as a plain rename, just as readAt and writeAt share theirs with
  // read and write.
  return failsNow("rename", from) ? -1 : base_.renameNoReplace(from, to);
}

int FaultInjectingFileSystem::link(const std::string& from, const std::string& to) {
  return failsNow("link", from) ? -1 : base_.link(from, to);
}

int FaultInjectingFileSystem::truncate(int fd, off_t size) {
  return failsNow("truncate", std::to_string(fd)) ? -1 : base_.truncate(fd, size);
}

ssize_t FaultInjectingFileSystem::readAt(int fd, void* buffer, std::size_t size, off_t offset) {
  return failsNow("read", std::to_string(fd)) ? -1 : base_.readAt(fd, buffer, size, offset);
}

ssize_t FaultInjectingFileSystem::writeAt(int fd, const void* bytes, std::size_t size, off_t offset) {
  return failsNow("write", std::to_string(fd)) ? -1 : base_.writeAt(fd, bytes, size, offset);
}

int FaultInjectingFileSystem::lockWhole(int fd, short type) {
  return failsNow("lock", std::to_string(fd)) ? -1 : base_.lockWhole(fd, type);
}

int FaultInjectingFileSystem::setCloseOnExec(int fd, bool closed) {
  return failsNow("close on exec", std::to_string(fd)) ? -1 : base_.setCloseOnExec(fd, closed);
}

FileSystem& processFileSystem(FilePart part) {
#ifdef KIV_FAULT_HOOK
  static FilePart faultedPart = FilePart::kDataFolder;
  // The initialiser runs once and also sets faultedPart, so the comparison below sees the final
  // value from the first call on.
  static FileSystem* chosen = []() -> FileSystem* {
    const char* at = std::getenv("KIV_FAULT_AT");
    if (at == nullptr || *at == '\0') return &systemFileSystem();
    // Copied into a string because the variable is removed further down. A name not in the list,
    // or none, selects the data folder.
    const std::string in = std::getenv("KIV_FAULT_IN") != nullptr ? std::getenv("KIV_FAULT_IN") : "";
    faultedPart = in == "printer"    ? FilePart::kPrinter
                  : in == "pdf"      ? FilePart::kPdf
                  : in == "lock"     ? FilePart::kLock
                  : in == "screen"   ? FilePart::kScreen
                  : in == "settings" ? FilePart::kSettings
                                     : FilePart::kDataFolder;
    char* rest = nullptr;
    const long failAt = std::strtol(at, &rest, 10);
    int errnoValue = EIO;
    // KIV_FAULT_AT is a count with an optional errno after a colon: "12:28" fails operation 12
    // with errno 28, while "12" alone fails it with EIO.
    if (rest != nullptr && *rest == ':') errnoValue = static_cast<int>(std::strtol(rest + 1, nullptr, 10));
    const char* log = std::getenv("KIV_FAULT_LOG");
    // Static, so the pointer returned stays valid after the lambda ends. The log path is copied
    // into the object before the variables are unset, which keeps programs started later from
    // inheriting the fault.
    static FaultInjectingFileSystem faulty(systemFileSystem(), failAt, errnoValue, log != nullptr ? log : "");
    ::unsetenv("KIV_FAULT_AT");
    ::unsetenv("KIV_FAULT_LOG");
    ::unsetenv("KIV_FAULT_IN");
    return &faulty;
  }();
  // Only the chosen part goes through the wrapper, so operations of other parts do not advance its
  // count.
  return part == faultedPart ? *chosen : systemFileSystem();
#else
  (void)part;
  return systemFileSystem();
#endif
}

}  // namespace kiv
