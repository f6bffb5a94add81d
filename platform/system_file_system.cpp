/*
 * Carries out the seam's file operations as Linux system calls and keeps their convention: a
 * failure is a negative result with the reason in errno, which the cleanup steps here take care
 * not to overwrite. The helpers ahead of the class translate flags, locks and statuses and repeat
 * interrupted calls. One object without fields, ready before main, serves the whole process.
 * Callers reach it directly or by way of the part they belong to, and with the test hook built in
 * one part may get a fault-injecting wrapper round it instead.
 */
#include "system_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <string>

#ifdef KIV_FAULT_HOOK
#include "fault_injecting_file_system.h"
#endif

namespace kiv {
namespace {

using Steady = std::chrono::steady_clock;

// Repeats a call that a signal interrupted before it did anything. It fits only calls that report
// failure by a negative result and may be issued again unchanged; close is kept out of it for that
// reason.
template <class Call>
auto again(Call call) {
  for (;;) {
    const auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

// The access part is compared as a value, since read-only has no bit of its own in the system's
// flags. Read-write with create gives O_RDWR | O_CREAT | O_CLOEXEC. Exact permissions have no
// system flag; open sees to them.
int systemFlags(unsigned flags) {
  const unsigned access = flags & Open::kAccess;
  int result = access == Open::kWrite ? O_WRONLY : access == Open::kReadWrite ? O_RDWR : O_RDONLY;
  if ((flags & Open::kCreate) != 0) result |= O_CREAT;
  if ((flags & Open::kExclusive) != 0) result |= O_EXCL;
  if ((flags & Open::kAppend) != 0) result |= O_APPEND;
  if ((flags & Open::kNoFollow) != 0) result |= O_NOFOLLOW;
  if ((flags & Open::kNonBlocking) != 0) result |= O_NONBLOCK;
  if ((flags & Open::kNoControllingTerminal) != 0) result |= O_NOCTTY;
  if ((flags & Open::kFolder) != 0) result |= O_DIRECTORY;
  // A program exec'd later inherits no descriptor opened here unless setCloseOnExec(fd, false) is
  // called for it.
  return result | O_CLOEXEC;
}

FileKind kindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::kPlain;
  if (S_ISDIR(mode)) return FileKind::kFolder;
  if (S_ISLNK(mode)) return FileKind::kLink;
  if (S_ISFIFO(mode)) return FileKind::kNamedPipe;
  if (S_ISCHR(mode)) return FileKind::kCharacterDevice;
  if (S_ISBLK(mode)) return FileKind::kBlockDevice;
  if (S_ISSOCK(mode)) return FileKind::kSocket;
  return FileKind::kOther;
}

// The callers make the system call in the first argument, so st must stay a reference: it is then
// read only in the body, after the call has filled it. On failure status is left as it was.
int told(int result, const struct stat& st, FileStatus& status) {
  if (result != 0) return result;
  status.kind = kindOf(st.st_mode);
  status.device = st.st_dev;
  status.inode = st.st_ino;
  status.size = st.st_size;
  status.links = st.st_nlink;
  status.modifiedSeconds = st.st_mtim.tv_sec;
  status.modifiedNanoseconds = st.st_mtim.tv_nsec;
  status.changedSeconds = st.st_ctim.tv_sec;
  status.changedNanoseconds = st.st_ctim.tv_nsec;
  // Drops the file type and keeps the set-ID and sticky bits with the permissions: 0100644 becomes
  // 0644.
  status.permissions = st.st_mode & 07777;
  status.owner = st.st_uid;
  status.group = st.st_gid;
  status.mine = st.st_uid == ::geteuid();
  return 0;
}

short systemLock(Lock lock) { return lock == Lock::kShared ? F_RDLCK : lock == Lock::kExclusive ? F_WRLCK : F_UNLCK; }

// A lock of the type on the whole file, from its first byte to its end however it grows.
struct flock wholeFile(short type) {
  // Zeroed as a whole because the F_OFD_ commands demand an l_pid of 0.
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;
  return lock;
}

// The milliseconds for poll(2) until the time, rounded up so that a wait never ends early.
int millisecondsUntil(Steady::time_point until) {
  // To poll, -1 means waiting without end.
  if (until == Steady::time_point::max()) return -1;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Steady::now()).count();
  // A time already past must become 0, as a negative number would wait for ever. With 0.2 ms left
  // the result is 1; a wait too long for an int is cut to INT_MAX.
  return static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
}

// Reads or writes the whole of size bytes at the offset by transfer (pread, pwrite), however few
// each call takes: 0, or -1 with errno set (EIO when the file ends first).
template <class Byte, class Transfer>
int wholeAt(Byte* bytes, std::size_t size, std::int64_t offset, Transfer transfer) {
  // If 10 bytes are wanted at offset 100 and the first call takes 4, the next asks for 6 at 104. A
  // size of 0 makes no call and succeeds.
  for (std::size_t done = 0; done < size;) {
    const long n = transfer(bytes + done, size - done, offset + static_cast<std::int64_t>(done));
    if (n < 0) return -1;
    // A call that moves nothing sets no errno, so one is supplied here; going on would loop for
    // ever.
    if (n == 0) {
      errno = EIO;
      return -1;
    }
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

class SystemFileSystem final : public FileSystem {
 public:
  int open(const std::string& path, unsigned flags, unsigned permissions) override {
    const auto call = [&] {
      return again([&] { return ::open(path.c_str(), systemFlags(flags), static_cast<mode_t>(permissions)); });
    };
    // With a umask of 022 a plain open would turn 0666 into 0644. Clearing the mask for the length
    // of the call gives the file the permissions asked for.
    if ((flags & Open::kExactPermissions) == 0) return call();
    // The umask belongs to the process: the programs have no threads when they make such a file.
    const mode_t mask = ::umask(0);
    const int fd = call();
    const int error = errno;
    ::umask(mask);
    errno = error;
    return fd;
  }
  long read(int fd, void* buffer, std::size_t size) override {
    return again([&] { return ::read(fd, buffer, size); });
  }
  long write(int fd, const void* bytes, std::size_t size) override {
    return again([&] { return ::write(fd, bytes, size); });
  }

  // Without a watch, async-signal-safe (write(2) and poll(2) only): the ending signals' handler
  // puts the terminal back through it.
  int writeAll(int fd, std::string_view bytes, std::size_t& written, WriteWatch* watch) override {
    // Kept up to date through the loop, so that after a failure the caller knows how many bytes
    // have gone.
    written = 0;
    std::size_t end = bytes.size();
    const auto blockedLimit = watch != nullptr ? watch->blockedLimit() : std::chrono::milliseconds::zero();
    const auto pace = watch != nullptr ? watch->pace() : std::chrono::milliseconds::zero();
    Steady::time_point deadline = Steady::time_point::max();
    // Without a watch both times stay at max: no limit applies, and poll waits until the
    // descriptor is ready.
    Steady::time_point due = Steady::time_point::max();
    if (watch != nullptr) deadline = Steady::now() + blockedLimit, due = Steady::now() + pace;
    // Reports progress to the watch, which may answer with a nearer end but never a farther one.
    // The next report is timed from now, so reports missed during a long write are not made up.
    const auto tell = [&] {
      const Steady::time_point now = Steady::now();
      const bool isDue = now >= due;
      if (isDue) due = now + pace;
      end = std::min(end, watch->tick(written, end, isDue));
    };
    bool saidReady = false;
    while (written < end) {
      const ssize_t n = ::write(fd, bytes.data() + written, end - written);
      if (n >= 0) {
        written += static_cast<std::size_t>(n);
        saidReady = false;
        if (watch != nullptr) {
          // The limit is on time spent blocked, not on the whole write: with a limit of 5 seconds
          // a transfer may last minutes, as long as writes keep succeeding.
          deadline = Steady::now() + blockedLimit;
          tell();
        }
        continue;
      }
      if (errno == EINTR) continue;
      if (errno != EAGAIN) return -1;
      // The parallel-port driver cannot be polled: it says ready at once while the printer is
      // busy. After a ready that took nothing, wait a little instead of spinning.
      if (saidReady) ::poll(nullptr, 0, 10);
      if (watch != nullptr) {
        if (Steady::now() >= deadline) {
          errno = ETIMEDOUT;
          return -1;
        }
        // After a report the write is tried again, or the loop ends if the watch has moved the end
        // back to what is already written.
        if (Steady::now() >= due) {
          tell();
          continue;
        }
      }
      struct pollfd ready = {fd, POLLOUT, 0};
      // Wakes at the deadline or the next report, whichever is sooner. A wait that runs out goes
      // back to the write, which gets one more try before the deadline is judged.
      const int answer = ::poll(&ready, 1, millisecondsUntil(std::min(deadline, due)));
      if (answer < 0 && errno != EINTR) return -1;
      saidReady = answer > 0;
      // The other side has gone. poll reports this without setting errno, so it is set here; where
      // POLLOUT comes too, the next write gives the precise error.
      if (answer > 0 && (ready.revents & (POLLERR | POLLHUP)) != 0 && (ready.revents & POLLOUT) == 0) {
        errno = EPIPE;
        return -1;
      }
    }
    // Also returned when the watch cut the write short; written is then less than bytes.size().
    return 0;
  }

  int readWhole(const std::string& path, std::string& contents, unsigned flags, std::size_t limit) override {
    contents.clear();
    // The caller's access bits are replaced by reading; its other flags, such as not following
    // links, are kept.
    const int fd = open(path, Open::kRead | (flags & ~Open::kAccess), 0);
    if (fd < 0) return -1;
    int error = 0;
    char block[16384];
    for (;;) {
      const long n = read(fd, block, sizeof block);
      if (n < 0) {
        error = errno;
        break;
      }
      if (n == 0) break;
      // Tested before appending, so contents never outgrow the limit. With a limit of 20000, a
      // block of 16384 fits and a further 4000 fails, while exactly 20000 bytes pass.
      if (contents.size() + static_cast<std::size_t>(n) > limit) {
        error = EFBIG;
        break;
      }
      contents.append(block, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (error == 0) return 0;
    // No half-read file reaches the caller. errno is set last because the close above may have
    // changed it.
    contents.clear();
    errno = error;
    return -1;
  }

  int close(int fd) override {
    // On Linux the descriptor is gone even when close(2) is interrupted: never close it twice.
    const int result = ::close(fd);
    // Any other error is still passed on, such as an EIO for bytes that could not be stored.
    return result != 0 && errno == EINTR ? 0 : result;
  }
  int sync(int fd) override {
    return again([&] { return ::fsync(fd); });
  }
  int rewind(int fd) override { return ::lseek(fd, 0, SEEK_SET) < 0 ? -1 : 0; }
  int changeMode(int fd, unsigned permissions) override {
    return again([&] { return ::fchmod(fd, static_cast<mode_t>(permissions)); });
  }
  // Replaces an existing file of the new name in one step; renameNoReplace is the variant that
  // refuses.
  int rename(const std::string& from, const std::string& to) override { return ::rename(from.c_str(), to.c_str()); }
  int unlink(const std::string& path) override { return ::unlink(path.c_str()); }
  int makeFolder(const std::string& path, unsigned permissions) override {
    return ::mkdir(path.c_str(), static_cast<mode_t>(permissions));
  }
  int createUnnamed(const std::string& name, unsigned flags) override {
    // The file lives in memory and goes with its last descriptor. The name is only a label, so two
    // may share it.
    const int fd = again([&] { return ::memfd_create(name.c_str(), MFD_CLOEXEC); });
    if (fd < 0) return -1;
    // Of the flags only append is heeded here.
    if ((flags & Open::kAppend) != 0 && ::fcntl(fd, F_SETFL, O_APPEND) != 0) {
      const int error = errno;
      ::close(fd);
      errno = error;
      return -1;
    }
    return fd;
  }
  // The copy shares the file position and any lock from lockWhole with the original, and closes on
  // exec.
  int duplicate(int fd) override { return ::fcntl(fd, F_DUPFD_CLOEXEC, 0); }
  int renameNoReplace(const std::string& from, const std::string& to) override {
    // Check and rename are one step in the kernel: an existing target gives EEXIST. A file system
    // without this flag fails with EINVAL.
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
  }
  int link(const std::string& from, const std::string& to) override { return ::link(from.c_str(), to.c_str()); }
  int truncate(int fd, std::int64_t size) override {
    return again([&] { return ::ftruncate(fd, static_cast<off_t>(size)); });
  }
  long readAt(int fd, void* buffer, std::size_t size, std::int64_t offset) override {
    return again([&] { return ::pread(fd, buffer, size, static_cast<off_t>(offset)); });
  }
  long writeAt(int fd, const void* bytes, std::size_t size, std::int64_t offset) override {
    // Leaves the descriptor's own position alone. Linux ignores the offset on a descriptor opened
    // for appending and writes at the end, so such a one does not belong here.
    return again([&] { return ::pwrite(fd, bytes, size, static_cast<off_t>(offset)); });
  }
  int readAllAt(int fd, void* buffer, std::size_t size, std::int64_t offset) override {
    return wholeAt(static_cast<char*>(buffer), size, offset,
                   [&](char* at, std::size_t left, std::int64_t place) { return readAt(fd, at, left, place); });
  }
  int writeAllAt(int fd, const void* bytes, std::size_t size, std::int64_t offset) override {
    return wholeAt(static_cast<const char*>(bytes), size, offset,
                   [&](const char* at, std::size_t left, std::int64_t place) { return writeAt(fd, at, left, place); });
  }
  int lockWhole(int fd, Lock lock) override {
    struct flock whole = wholeFile(systemLock(lock));
    // The lock belongs to the open file, not the process: duplicates share it, a second open of
    // the same file conflicts with it even within one process, and it goes when the last
    // descriptor closes. The call does not wait; a conflicting lock makes it fail.
    return ::fcntl(fd, F_OFD_SETLK, &whole);
  }
  int setCloseOnExec(int fd, bool closed) override { return ::fcntl(fd, F_SETFD, closed ? FD_CLOEXEC : 0); }

  int fileStatus(int fd, FileStatus& status) override {
    struct stat st;
    return told(::fstat(fd, &st), st, status);
  }
  int linkStatus(const std::string& path, FileStatus& status) override {
    struct stat st;
    return told(::lstat(path.c_str(), &st), st, status);
  }
  int status(const std::string& path, FileStatus& status) override {
    struct stat st;
    return told(::stat(path.c_str(), &st), st, status);
  }
  bool canWrite(const std::string& path) override { return ::access(path.c_str(), W_OK) == 0; }
  // Making an entry in a folder takes search permission as well as write permission.
  bool canWriteInto(const std::string& folder) override { return ::access(folder.c_str(), W_OK | X_OK) == 0; }
  bool canRun(const std::string& path) override { return ::access(path.c_str(), X_OK) == 0; }
  std::optional<Lock> lockHeldByAnother(int fd) override {
    // An exclusive probe conflicts with shared and exclusive locks alike, so it finds either; a
    // shared probe would miss other shared locks. The kernel overwrites the probe with the lock it
    // met, or sets F_UNLCK. Locks held through this same open file do not count.
    struct flock probe = wholeFile(F_WRLCK);
    if (::fcntl(fd, F_OFD_GETLK, &probe) != 0) return std::nullopt;
    return probe.l_type == F_RDLCK ? Lock::kShared : probe.l_type == F_WRLCK ? Lock::kExclusive : Lock::kNone;
  }
  int accessMode(int fd) override {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0) return -1;
    // The access mode is a field of values, with O_RDONLY as 0, so it is masked and compared.
    const int access = flags & O_ACCMODE;
    return static_cast<int>(access == O_WRONLY ? Open::kWrite : access == O_RDWR ? Open::kReadWrite : Open::kRead);
  }
  std::optional<std::string> followLinks(const std::string& path) override {
    char resolved[PATH_MAX];
    // Fails, giving nothing, when any component of the path does not exist.
    if (::realpath(path.c_str(), resolved) == nullptr) return std::nullopt;
    return std::string(resolved);
  }
  std::vector<std::string> listFolder(const std::string& folder) override {
    std::vector<std::string> names;
    // A folder that cannot be opened gives an empty list, just as an empty one does. The names
    // come in the system's order, unsorted.
    if (DIR* dir = ::opendir(folder.c_str())) {
      while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name != "." && name != "..") names.emplace_back(name);
      }
      ::closedir(dir);
    }
    return names;
  }
  std::string runningProgram() override {
    char path[PATH_MAX];
    // readlink ends its result with no null byte, so the string is built from the length returned.
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n <= 0 ? std::string() : std::string(path, static_cast<std::size_t>(n));
  }
  int awaitReady(int fd, Ready what, std::chrono::milliseconds limit) override {
    // Fixed once, so that signals interrupting the poll do not lengthen the wait.
    const Steady::time_point until = Steady::now() + limit;
    for (;;) {
      struct pollfd wait = {fd, static_cast<short>(what == Ready::kToRead ? POLLIN : POLLOUT), 0};
      const int answer = ::poll(&wait, 1, millisecondsUntil(until));
      // Ready includes an error or hang-up, which the caller's next read or write then meets.
      if (answer >= 0) return answer > 0 ? 1 : 0;
      if (errno != EINTR) return -1;
    }
  }

  unsigned newFileMode() override {
    // Read by setting it and putting it back.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // With a umask of 022 this is 0644.
    return 0666 & ~mask;
  }
  std::uint64_t nameSeed() override {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // The process number fills the upper half, so that two processes asking at the same instant
    // still get different seeds.
    return static_cast<std::uint64_t>(now.tv_nsec) ^ (static_cast<std::uint64_t>(::getpid()) << 32) ^
           static_cast<std::uint64_t>(now.tv_sec);
  }
};

// Made before main, with no code run: the ending signals' handler may be the first to reach it.
constinit SystemFileSystem gSystem;

}  // namespace

FileSystem& systemFileSystem() { return gSystem; }

// Takes a plain pointer and calls unlink directly, because building a std::string could allocate,
// which a signal handler must not do.
void removeFileInSignalHandler(const char* path) noexcept { ::unlink(path); }

FileSystem& processFileSystem(FilePart part) {
#ifdef KIV_FAULT_HOOK
  // Declared before chosen, whose initializer sets it on the first call.
  static FilePart faultedPart = FilePart::kDataFolder;
  static FileSystem* chosen = []() -> FileSystem* {
    const char* at = std::getenv("KIV_FAULT_AT");
    if (at == nullptr || *at == '\0') return &systemFileSystem();
    const std::string in = std::getenv("KIV_FAULT_IN") != nullptr ? std::getenv("KIV_FAULT_IN") : "";
    // An unknown name counts as the data folder, like an unset one.
    faultedPart = in == "printer"           ? FilePart::kPrinter
                  : in == "pdf"             ? FilePart::kPdf
                  : in == "lock"            ? FilePart::kLock
                  : in == "screen"          ? FilePart::kScreen
                  : in == "settings"        ? FilePart::kSettings
                  : in == "terminal-screen" ? FilePart::kTerminalScreen
                  : in == "launcher"        ? FilePart::kLauncher
                                            : FilePart::kDataFolder;
    char* rest = nullptr;
    // "3:28" gives operation 3 and errno 28 (ENOSPC); "3" alone keeps EIO.
    const long failAt = std::strtol(at, &rest, 10);
    int errnoValue = EIO;
    if (rest != nullptr && *rest == ':') errnoValue = static_cast<int>(std::strtol(rest + 1, nullptr, 10));
    const char* log = std::getenv("KIV_FAULT_LOG");
    // The launcher's look-ups and the screen handed down are questions: failing one is the fault.
    const bool questionsCount = faultedPart == FilePart::kLauncher || faultedPart == FilePart::kTerminalScreen;
    // Static, because a pointer to it outlives this initializer. It is made before the variables
    // are removed, since log points into the environment.
    static FaultInjectingFileSystem faulty(systemFileSystem(), failAt, errnoValue, log != nullptr ? log : "", false,
                                           questionsCount);
    ::unsetenv("KIV_FAULT_AT");
    ::unsetenv("KIV_FAULT_LOG");
    ::unsetenv("KIV_FAULT_IN");
    return &faulty;
  }();
  // Without a fault set, chosen is the real file system too, so every part gets the same object.
  return part == faultedPart ? *chosen : systemFileSystem();
#else
  (void)part;
  return systemFileSystem();
#endif
}

}  // namespace kiv
