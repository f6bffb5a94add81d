#include "folder_lock.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "chain_handoff.h"
#include "system_file_system.h"

namespace kiv {
namespace {

constexpr const char* kLockFile = "catalog.lck";

// Only printable characters of what a file or another process gave reach the message.
std::string printable(const std::string& text, std::size_t limit) {
  std::string out;
  for (const char c : text) {
    if (c > ' ' && c < 127 && out.size() < limit) out.push_back(c);
  }
  return out;
}

std::string hostName() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return printable(name, 64);
}

bool withoutLock() {
  handDownFolderLock(-1);
  return false;
}

}  // namespace

FolderLock& FolderLock::ofProcess() {
  static FolderLock lock(processFileSystem(FilePart::kLock));
  return lock;
}

void FolderLock::drop(int fd) noexcept { fs_.close(fd); }

// Whether another open file description holds a lock on the whole file. A shared lock keeps
// out a writer but not another reader: two users who may only read the lock file would both get
// one, and both could change a catalogue they may write. So a shared lock stands only alone.
bool FolderLock::anotherHolds(int fd) {
  const std::optional<Lock> held = fs_.lockHeldByAnother(fd);
  return held && *held != Lock::kNone;
}

// A descriptor opened read-only can only take a shared lock.
Lock FolderLock::lockTypeFor(int fd) {
  return fs_.accessMode(fd) == static_cast<int>(Open::kRead) ? Lock::kShared : Lock::kExclusive;
}

// The descriptor handed down, when it is still this folder's lock file and holds the lock as a
// fresh start would: an exclusive lock, or a shared one that no other suite shares. Anything else
// (a stale number, some other file, a descriptor of the lock file opened by hand beside a suite
// that holds only a shared lock) counts as nothing handed down, and the lock is taken afresh.
int FolderLock::keepHandedDown() {
  const int fd = receiveFolderLock(kLockFile);
  if (fd < 0) return -1;
  const Lock type = lockTypeFor(fd);
  if (fs_.lockWhole(fd, type) != 0) return -1;
  if (type == Lock::kShared && anotherHolds(fd)) {
    // The shared lock just taken goes again, or it would keep out this program's own fresh start.
    fs_.lockWhole(fd, Lock::kNone);
    return -1;
  }
  return fd;
}

std::string FolderLock::readAll(int fd, std::size_t limit) {
  std::string text(limit, '\0');
  const long n = fs_.readAt(fd, text.data(), limit, 0);
  text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return text;
}

// Who holds the lock, from what its first program wrote into the lock file.
std::string FolderLock::holderOf(int fd) {
  const std::string text = readAll(fd, 200);
  const std::size_t blank = text.find(' ');
  const std::string pid = text.substr(0, blank);
  if (pid.empty() || pid.size() > 10 || pid.find_first_not_of("0123456789") != std::string::npos) {
    return "another process";
  }
  const std::string host = blank == std::string::npos ? std::string() : printable(text.substr(blank + 1), 64);
  if (!host.empty() && host != hostName()) return "process " + pid + " on " + host;
  std::string name;
  const int comm = fs_.open("/proc/" + pid + "/comm", Open::kRead, 0);
  if (comm >= 0) {
    name = printable(readAll(comm, 64), 32);
    fs_.close(comm);
  }
  return "process " + pid + (name.empty() ? std::string() : " (" + name + ")");
}

// Notes the holder for the message a second suite shows. Only a help for that message, so a
// failure (a full disk, a file-size limit) changes nothing else.
void FolderLock::noteHolder(int fd) {
  const std::string text = std::to_string(::getpid()) + " " + hostName() + "\n";
  struct sigaction ignore = {};
  struct sigaction previous = {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, &previous);
  if (fs_.truncate(fd, 0) == 0) {
    [[maybe_unused]] const long written = fs_.writeAt(fd, text.data(), text.size(), 0);
  }
  ::sigaction(SIGXFSZ, &previous, nullptr);
}

// Who holds the lock another process has. Only an exclusive holder wrote the lock file: beside
// holders of a shared lock (users who may only read it) it still names whoever wrote it last,
// perhaps long ago, so they go unnamed.
std::string FolderLock::holderBeside(int fd) {
  if (fs_.lockHeldByAnother(fd) != Lock::kExclusive) return "another process";
  return holderOf(fd);
}

bool FolderLock::take() {
  if (const int handedDown = keepHandedDown(); handedDown >= 0) {
    fs_.setCloseOnExec(handedDown, true);
    handDownFolderLock(handedDown);
    return true;
  }
  // Never through a link: the lock file is the suite's own, and a folder may come from anywhere.
  // Nor is a link there removed, as at the suite's other names: two suites starting at once
  // could each remove the lock file the other has just made and locked, and both get in.
  constexpr unsigned kFlags = Open::kNoFollow | Open::kNonBlocking | Open::kNoControllingTerminal;
  int fd = fs_.open(kLockFile, Open::kReadWrite | Open::kCreate | kFlags, 0666);
  Lock type = Lock::kExclusive;
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    // A folder or lock file this user may only read: a shared lock still keeps out a writer.
    fd = fs_.open(kLockFile, Open::kRead | kFlags, 0);
    type = Lock::kShared;
    // Nor is there one to read: nothing can be written here by this user, so nothing is lost.
    if (fd < 0 && (errno == ENOENT || errno == EACCES)) return withoutLock();
  }
  if (fd < 0 && errno == ELOOP) {
    throw Error(ErrorKind::kLock, kLockFile, "lock",
                "it is a link, and the suite does not follow links to its own files");
  }
  if (fd < 0) throwSystemError(kLockFile, "open for locking", errno, ErrorKind::kLock);
  FileStatus st;
  if (fs_.fileStatus(fd, st) != 0 || !st.isPlain()) {
    drop(fd);
    throw Error(ErrorKind::kLock, kLockFile, "lock", "not a regular file");
  }
  // The note of the holder would be written into a file that has other names too, perhaps one of
  // the user's outside the folder.
  if (st.links > 1) {
    drop(fd);
    throw Error(ErrorKind::kLock, kLockFile, "lock",
                "the file has other names too (a hard link), and the suite writes only into a lock file of its own");
  }
  if (fs_.lockWhole(fd, type) != 0) {
    const int error = errno;
    if (error == EAGAIN || error == EACCES) {
      const std::string holder = holderBeside(fd);
      drop(fd);
      throw FolderInUse("the catalogue in this folder is in use by " + holder);
    }
    drop(fd);
    // A file system that keeps no locks: the suite works there as it did before locks.
    if (error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL) return withoutLock();
    throwSystemError(kLockFile, "lock", error, ErrorKind::kLock);
  }
  if (type == Lock::kShared && anotherHolds(fd)) {
    // Two such suites starting at once may refuse each other: safe, and the next try succeeds.
    drop(fd);
    throw FolderInUse("the catalogue in this folder is in use by another process");
  }
  if (type == Lock::kExclusive) noteHolder(fd);
  handDownFolderLock(fd);
  return true;
}

}  // namespace kiv
