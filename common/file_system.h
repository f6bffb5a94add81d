// The file system as the suite uses it: every file operation goes through one FileSystem, so that
// a test can make any one of them fail (in the manner of leveldb's Env and ninja's
// DiskInterface). The real one is the platform's (platform/system_file_system.h); a test's stands
// beside the fakes (tests/support/fault_injecting_file_system.h). Its words are the suite's own,
// not the system's: no header of the system is needed to use it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv {

// The folder part of a path: "." for a name alone, "/" for a name in the root.
inline std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// How a file is opened: one way of access, and any of the options.
struct Open {
  static constexpr unsigned kRead = 0;
  static constexpr unsigned kWrite = 1;
  static constexpr unsigned kReadWrite = 2;
  static constexpr unsigned kAccess = 3;  // the bits of the way of access
  static constexpr unsigned kCreate = 1u << 2;
  static constexpr unsigned kExclusive = 1u << 3;  // with kCreate: EEXIST when the name is taken
  static constexpr unsigned kAppend = 1u << 4;
  static constexpr unsigned kNoFollow = 1u << 5;  // a link at the name is ELOOP
  static constexpr unsigned kNonBlocking = 1u << 6;
  static constexpr unsigned kNoControllingTerminal = 1u << 7;
  static constexpr unsigned kFolder = 1u << 8;  // ENOTDIR unless the name is a folder
  // With kCreate: a new file gets the permissions as given, whatever the umask.
  static constexpr unsigned kExactPermissions = 1u << 9;
};

enum class FileKind { kPlain, kFolder, kLink, kNamedPipe, kCharacterDevice, kBlockDevice, kSocket, kOther };

// What the file system says of a file.
struct FileStatus {
  FileKind kind = FileKind::kOther;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::uint64_t links = 1;           // the names the file has
  std::int64_t modifiedSeconds = 0;  // when its contents last changed
  std::int64_t modifiedNanoseconds = 0;
  std::int64_t changedSeconds = 0;  // when it last changed at all (which nothing can set back)
  std::int64_t changedNanoseconds = 0;
  unsigned permissions = 0;  // the twelve bits of the mode (07777)
  unsigned owner = 0;        // user and group numbers
  unsigned group = 0;
  bool mine = false;  // owned by the user this process runs as

  bool isPlain() const { return kind == FileKind::kPlain; }
  bool isFolder() const { return kind == FileKind::kFolder; }
  bool isLink() const { return kind == FileKind::kLink; }
};

// A record lock on a whole file.
enum class Lock { kNone, kShared, kExclusive };

// What a wait on a descriptor waits for.
enum class Ready { kToRead, kToWrite };

// How a whole write goes on with a descriptor that takes no more for now (a pipe, a printer):
// taking nothing for longer than blockedLimit fails it with ETIMEDOUT. tick is told after every
// write that took bytes how many have gone so far, and due is true once pace has gone by since it
// was last true (told while the write waits, too); it returns where the bytes end now (where they
// ended, or sooner: a printout stopped ends at the end of its line). It never throws.
class WriteWatch {
 public:
  virtual ~WriteWatch() = default;
  virtual std::chrono::milliseconds blockedLimit() const = 0;
  virtual std::chrono::milliseconds pace() const = 0;
  virtual std::size_t tick(std::size_t written, std::size_t end, bool due) noexcept = 0;
};

// Thin forms of the system calls, and the few whole operations their callers need. Each returns
// what the call returns: -1 (or false, or std::nullopt) with errno set on failure; an interrupted
// call (EINTR) is made again inside, never reported.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens with the flags of Open; a new file gets the permissions less the umask. Every
  // descriptor is closed when the process starts another program, unless told otherwise
  // (setCloseOnExec).
  virtual int open(const std::string& path, unsigned flags, unsigned permissions) = 0;
  virtual long read(int fd, void* buffer, std::size_t size) = 0;
  virtual long write(int fd, const void* bytes, std::size_t size) = 0;
  // Writes every byte, however few each write takes; a descriptor that takes nothing for now
  // (EAGAIN) is waited on, without limit unless watched. written is how many went before a
  // failure (all of them on success), so that a retry sends only the rest. 0 or -1.
  virtual int writeAll(int fd, std::string_view bytes, std::size_t& written, WriteWatch* watch = nullptr) = 0;
  // The whole file at the path, read up to its end (at most limit bytes, or EFBIG). 0 or -1
  // (ENOENT for a file that is not there).
  virtual int readWhole(const std::string& path, std::string& contents, unsigned flags = 0,
                        std::size_t limit = std::size_t(64) << 20) = 0;
  // The descriptor is closed even when this fails.
  virtual int close(int fd) = 0;
  virtual int sync(int fd) = 0;
  virtual int rewind(int fd) = 0;
  virtual int changeMode(int fd, unsigned permissions) = 0;
  virtual int rename(const std::string& from, const std::string& to) = 0;
  virtual int unlink(const std::string& path) = 0;
  // A new folder with the permissions (less the umask); EEXIST when the name is taken.
  virtual int makeFolder(const std::string& path, unsigned permissions) = 0;
  // A file that no folder holds, open for reading and writing (appending with Open::kAppend),
  // gone with its last descriptor (memfd_create); the name only labels it in /proc.
  virtual int createUnnamed(const std::string& name, unsigned flags = Open::kAppend) = 0;
  // One more descriptor of the same open file: the two share the position in the file.
  virtual int duplicate(int fd) = 0;
  // A rename that never replaces a file: EEXIST when to is taken (renameat2 RENAME_NOREPLACE),
  // EINVAL where the file system has no such rename.
  virtual int renameNoReplace(const std::string& from, const std::string& to) = 0;
  // One more name of the file; EEXIST when the name is taken.
  virtual int link(const std::string& from, const std::string& to) = 0;
  virtual int truncate(int fd, std::int64_t size) = 0;
  // Reading and writing at a place in the file, leaving the descriptor's position alone.
  virtual long readAt(int fd, void* buffer, std::size_t size, std::int64_t offset) = 0;
  virtual long writeAt(int fd, const void* bytes, std::size_t size, std::int64_t offset) = 0;
  // Reads or writes the whole of the bytes at the place, however few each call takes: 0, or -1
  // (EIO when the file ends first).
  virtual int readAllAt(int fd, void* buffer, std::size_t size, std::int64_t offset) = 0;
  virtual int writeAllAt(int fd, const void* bytes, std::size_t size, std::int64_t offset) = 0;
  // Takes (kShared, kExclusive) or drops (kNone) a record lock on the whole file that belongs to
  // the open file description (F_OFD_SETLK), so it passes with the descriptor across exec. Never
  // waits: a lock another holds is EAGAIN or EACCES.
  virtual int lockWhole(int fd, Lock lock) = 0;
  // Whether the descriptor is closed when the process starts another program.
  virtual int setCloseOnExec(int fd, bool closed) = 0;

  // Questions. Not counted as steps by the fault-injecting form where their failure reads as a
  // missing file; the launcher's and the hand-down checks' are, in parts of their own.
  virtual int fileStatus(int fd, FileStatus& status) = 0;
  virtual int linkStatus(const std::string& path, FileStatus& status) = 0;
  virtual int status(const std::string& path, FileStatus& status) = 0;
  virtual bool canWrite(const std::string& path) = 0;
  // Whether new files can be made in the folder (write and search permission).
  virtual bool canWriteInto(const std::string& folder) = 0;
  // Whether this user may run the file as a program.
  virtual bool canRun(const std::string& path) = 0;
  // The type of lock that another open file description holds on the whole file (F_OFD_GETLK):
  // kNone when none; std::nullopt with errno set when the question fails.
  virtual std::optional<Lock> lockHeldByAnother(int fd) = 0;
  // How the descriptor was opened: Open::kRead, kWrite or kReadWrite; -1 with errno set.
  virtual int accessMode(int fd) = 0;
  // The path with every link followed (realpath); std::nullopt with errno set when a link
  // leads nowhere.
  virtual std::optional<std::string> followLinks(const std::string& path) = 0;
  // The names in the folder ("." and ".." left out); empty when it cannot be read.
  virtual std::vector<std::string> listFolder(const std::string& folder) = 0;
  // The file of the running program (/proc/self/exe); empty when it cannot be told.
  virtual std::string runningProgram() = 0;
  // Waits up to the limit until the descriptor is ready (or hung up): 1, 0 when the time is up,
  // -1 with errno set.
  virtual int awaitReady(int fd, Ready what, std::chrono::milliseconds limit) = 0;

  // The permissions of a file made anew: 0666 less the process's umask.
  virtual unsigned newFileMode() = 0;
  // A number that differs from one process, and one run, to the next: the start of the letters
  // of a temporary name.
  virtual std::uint64_t nameSeed() = 0;
};

}  // namespace kiv
