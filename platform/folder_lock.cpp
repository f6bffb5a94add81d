#include "folder_lock.h"

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "chain_handoff.h"
#include "files.h"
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

// The permissions of a lock file made in the folder: read and write for everyone who may make a
// change there, whatever the umask, so that a folder shared by a group works for each member. Who
// may only search the folder can still take a shared lock (read), which keeps a writer out while
// they read; who cannot reach the folder needs nothing.
unsigned lockFileMode(const FileStatus& folder) {
  // Read and write for the owner; read for the group and the others who may enter the folder, and
  // write where they may write into it.
  unsigned mode = 0600;
  if ((folder.permissions & 0010) != 0) mode |= 0040 | (folder.permissions & 0020);
  if ((folder.permissions & 0001) != 0) mode |= 0004 | (folder.permissions & 0002);
  return mode;
}

std::string octal(unsigned mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

std::string userName(uid_t uid) {
  struct passwd entry;
  struct passwd* found = nullptr;
  char buffer[1024];
  const std::string number = "uid " + std::to_string(uid);
  if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) != 0 || found == nullptr) return number;
  return std::string(found->pw_name) + " (" + number + ")";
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

// The descriptor handed down, when it is still the lock file at path and holds the lock as a
// fresh start would: an exclusive lock, or a shared one that no other suite shares. Anything else
// (a stale number, some other file, a descriptor of the lock file opened by hand beside a suite
// that holds only a shared lock) counts as nothing handed down, and the lock is taken afresh.
int FolderLock::keepHandedDown(const std::string& path) {
  const int fd = receiveFolderLock(path);
  if (fd < 0) return -1;
  const Lock type = lockTypeFor(fd);
  if (fs_.lockWhole(fd, type) != 0) return -1;
  if (type == Lock::kShared && anotherHolds(fd)) {
    // The shared lock just taken goes again, or it would keep out this program's own fresh start.
    fs_.lockWhole(fd, Lock::kNone);
    return -1;
  }
  // A descriptor handed in by hand may come with the note of a holder long gone: the note names
  // this process from now on (a look first, so that a chain does not write it at every program).
  if (type == Lock::kExclusive && readAll(fd, 200) != noteText()) noteHolder(fd);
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

std::string FolderLock::noteText() { return std::to_string(::getpid()) + " " + hostName() + "\n"; }

// Notes the holder for the message a second suite shows. Only a help for that message, so a
// failure (a full disk, a file-size limit) changes nothing else.
void FolderLock::noteHolder(int fd) {
  const std::string text = noteText();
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

// Opens the lock file at path (in folder) for the lock of the type it allows, making it when it is
// missing; -1 with access set where the folder is one this user cannot write into, so that
// nothing needs a lock. Throws for a lock file there that this user cannot open.
int FolderLock::openLockFile(const std::string& folder, const std::string& path, Lock& type, FolderAccess& access) {
  // Never through a link: the lock file is the suite's own, and a folder may come from anywhere.
  // Nor is a link there removed, as at the suite's other names: two suites starting at once
  // could each remove the lock file the other has just made and locked, and both get in.
  constexpr unsigned kFlags = Open::kNoFollow | Open::kNonBlocking | Open::kNoControllingTerminal;
  FileStatus folderStatus;
  const unsigned mode = fs_.status(folder, folderStatus) == 0 ? lockFileMode(folderStatus) : 0600;
  // Made with exactly its permissions from the start, so that a second user opening it at once
  // never finds it closed to them by the first one's umask.
  int fd = fs_.open(path, Open::kReadWrite | Open::kCreate | Open::kExclusive | Open::kExactPermissions | kFlags, mode);
  if (fd < 0 && errno == EEXIST) fd = fs_.open(path, Open::kReadWrite | kFlags, 0);
  type = Lock::kExclusive;
  if (fd >= 0) {
    // A lock file of this user's own, made by an older suite or by hand with fewer permissions,
    // is opened up to the others who may work here.
    FileStatus st;
    if (fs_.fileStatus(fd, st) == 0 && st.isPlain() && st.mine && (st.permissions & mode) != mode) {
      fs_.changeMode(fd, st.permissions | mode);
    }
    return fd;
  }
  if (errno != EACCES && errno != EROFS && errno != EPERM) return -1;
  // A lock file this user may only read: a shared lock still keeps out a writer.
  fd = fs_.open(path, Open::kRead | kFlags, 0);
  type = Lock::kShared;
  if (fd >= 0) return fd;
  const int error = errno;
  // A folder this user cannot write into: nothing can be changed here by this user, so nothing is
  // lost by reading without the lock.
  if ((error == ENOENT || error == EACCES) && !fs_.canWriteInto(folder)) {
    access = FolderAccess::kReadOnlyFolder;
    errno = error;
    return -1;
  }
  if (error == EACCES) {
    // The lock file is there but closed to this user, who may change the catalogue all the same:
    // without it a second suite could come in, so nothing goes on until it is mended.
    FileStatus st;
    std::string whose = "its owner";
    std::string owned;
    if (fs_.linkStatus(path, st) == 0) {
      whose = userName(st.owner);
      owned = " belongs to " + whose + " with mode " + octal(st.permissions) + ", and";
    }
    throw FolderRefused("the lock file " + path + owned + " cannot be opened by " + userName(::geteuid()) +
                        ", so the suite cannot keep a second user out of the catalogue; once no one uses it, " +
                        "its owner or root can mend it with 'chmod " + octal(mode).substr(1) + " " + path +
                        "' or remove it");
  }
  errno = error;
  return -1;
}

int FolderLock::takeAt(const std::string& folder, const std::string& path, FolderAccess& access) {
  if (const int handedDown = keepHandedDown(path); handedDown >= 0) {
    fs_.setCloseOnExec(handedDown, true);
    return handedDown;
  }
  Lock type = Lock::kExclusive;
  const int fd = openLockFile(folder, path, type, access);
  if (fd < 0 && access == FolderAccess::kReadOnlyFolder) return -1;
  if (fd < 0 && errno == ELOOP) {
    throw Error(ErrorKind::kLock, path, "lock", "it is a link, and the suite does not follow links to its own files");
  }
  if (fd < 0) throwSystemError(path, "open for locking", errno, ErrorKind::kLock);
  FileStatus st;
  if (fs_.fileStatus(fd, st) != 0 || !st.isPlain()) {
    drop(fd);
    throw Error(ErrorKind::kLock, path, "lock", "not a regular file");
  }
  // The note of the holder would be written into a file that has other names too, perhaps one of
  // the user's outside the folder.
  if (st.links > 1) {
    drop(fd);
    throw Error(ErrorKind::kLock, path, "lock",
                "the file has other names too (a hard link), and the suite writes only into a lock file of its own");
  }
  const std::string whose =
      folder == "." ? "the catalogue in this folder" : "the catalogue that catalog.dat leads to, in " + folder + ",";
  if (fs_.lockWhole(fd, type) != 0) {
    const int error = errno;
    if (error == EAGAIN || error == EACCES) {
      const std::string holder = holderBeside(fd);
      drop(fd);
      throw FolderInUse(whose + " is in use by " + holder);
    }
    drop(fd);
    // A file system that keeps no locks (a network file system without its lock service).
    if (error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL) {
      access = FolderAccess::kKeepsNoLocks;
      return -1;
    }
    throwSystemError(path, "lock", error, ErrorKind::kLock);
  }
  if (type == Lock::kShared && anotherHolds(fd)) {
    // Two such suites starting at once may refuse each other: safe, and the next try succeeds.
    drop(fd);
    throw FolderInUse(whose + " is in use by another process");
  }
  if (type == Lock::kExclusive) noteHolder(fd);
  return fd;
}

FolderAccess FolderLock::take() {
  std::vector<int> held;
  try {
    FolderAccess access = FolderAccess::kLocked;
    if (const int fd = takeAt(".", kLockFile, access); fd >= 0) held.push_back(fd);
    // The folder of the file a linked catalogue leads to, when that is another: the catalogue
    // under the spelling the suite's files take.
    const std::string catalogue = Files(fs_).resolve("catalog.dat");
    FileStatus st;
    if (fs_.linkStatus(catalogue, st) == 0 && st.isLink()) {
      const std::optional<std::string> target = fs_.followLinks(catalogue);
      const std::optional<std::string> here = fs_.followLinks(".");
      // A link that leads nowhere is refused by every read and write of it: nothing to lock.
      if (target && here && folderOf(*target) != *here) {
        FolderAccess there = FolderAccess::kLocked;
        const std::string folder = folderOf(*target);
        if (const int fd = takeAt(folder, folder + "/" + kLockFile, there); fd >= 0) held.push_back(fd);
        if (there == FolderAccess::kKeepsNoLocks) access = there;
      }
    }
    handDownFolderLocks(held);
    return access;
  } catch (...) {
    for (const int fd : held) drop(fd);
    handDownFolderLocks({});
    throw;
  }
}

}  // namespace kiv
