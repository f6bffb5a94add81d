// The file system as the suite uses it: every file operation of common/ goes through one
// FileSystem, so that a test can make any one of them fail (in the manner of leveldb's Env).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kiv {

// Thin forms of the system calls. Each returns what the call returns: -1 (or false) with errno
// set on failure; an interrupted call (EINTR) is made again inside, never reported.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual int open(const std::string& path, int flags, mode_t mode) = 0;
  virtual ssize_t read(int fd, void* buffer, std::size_t size) = 0;
  virtual ssize_t write(int fd, const void* bytes, std::size_t size) = 0;
  // The descriptor is closed even when this fails.
  virtual int close(int fd) = 0;
  virtual int sync(int fd) = 0;
  virtual int rewind(int fd) = 0;
  virtual int changeMode(int fd, mode_t mode) = 0;
  virtual int rename(const std::string& from, const std::string& to) = 0;
  virtual int unlink(const std::string& path) = 0;
  // A new folder with the mode (less the umask); EEXIST when the name is taken.
  virtual int makeFolder(const std::string& path, mode_t mode) = 0;
  // A file that no folder holds, open for reading and appending, gone with its last descriptor
  // (memfd_create); the name only labels it in /proc.
  virtual int createUnnamed(const std::string& name) = 0;
  // One more descriptor of the same open file: the two share the position in the file.
  virtual int duplicate(int fd) = 0;
  // A rename that never replaces a file: EEXIST when to is taken (renameat2 RENAME_NOREPLACE),
  // EINVAL where the file system has no such rename.
  virtual int renameNoReplace(const std::string& from, const std::string& to) = 0;
  // One more name of the file; EEXIST when the name is taken.
  virtual int link(const std::string& from, const std::string& to) = 0;
  virtual int truncate(int fd, off_t size) = 0;
  // Reading and writing at a place in the file, leaving the descriptor's position alone.
  virtual ssize_t readAt(int fd, void* buffer, std::size_t size, off_t offset) = 0;
  virtual ssize_t writeAt(int fd, const void* bytes, std::size_t size, off_t offset) = 0;
  // Takes (F_RDLCK, F_WRLCK) or drops (F_UNLCK) a record lock on the whole file that belongs to
  // the open file description (F_OFD_SETLK), so it passes with the descriptor across exec. Never
  // waits: a lock another holds is EAGAIN or EACCES.
  virtual int lockWhole(int fd, short type) = 0;
  // Whether the descriptor is closed when the process starts another program.
  virtual int setCloseOnExec(int fd, bool closed) = 0;

  // Questions about names; not counted as steps by the fault-injecting form, since their failure
  // reads as a missing file.
  virtual int fileStatus(int fd, struct stat& status) = 0;
  virtual int linkStatus(const std::string& path, struct stat& status) = 0;
  virtual int status(const std::string& path, struct stat& status) = 0;
  virtual bool canWrite(const std::string& path) = 0;
  // Whether new files can be made in the folder (write and search permission).
  virtual bool canWriteInto(const std::string& folder) = 0;
  // The type of lock that another open file description holds on the whole file (F_OFD_GETLK):
  // F_UNLCK when none, -1 with errno set when the question fails.
  virtual int lockHeldByAnother(int fd) = 0;
  // How the descriptor was opened: O_RDONLY, O_WRONLY or O_RDWR; -1 with errno set.
  virtual int accessMode(int fd) = 0;
  // The path with every link followed (realpath); std::nullopt with errno set when a link
  // leads nowhere.
  virtual std::optional<std::string> followLinks(const std::string& path) = 0;
  // The names in the folder ("." and ".." left out); empty when it cannot be read.
  virtual std::vector<std::string> listFolder(const std::string& folder) = 0;
};

// The real file system.
FileSystem& systemFileSystem();

// Fails one operation that changes or reads a file (open, read, write, close, sync, rewind,
// change of mode, rename, link, unlink, making a folder, truncation, making an unnamed file, duplicating a
// descriptor, locking, the close-on-exec flag): the one
// numbered failAt, counted from 1, fails once with errnoValue and every other goes to the base,
// so a retry of the step succeeds. Lasting, every operation from that one on fails (a disk that
// has gone). When a log path is given, the failure is appended to it as
// "<k> <operation> <path or descriptor>".
class FaultInjectingFileSystem final : public FileSystem {
 public:
  FaultInjectingFileSystem(FileSystem& base, long failAt, int errnoValue, std::string logPath = {},
                           bool lasting = false);

  int open(const std::string& path, int flags, mode_t mode) override;
  ssize_t read(int fd, void* buffer, std::size_t size) override;
  ssize_t write(int fd, const void* bytes, std::size_t size) override;
  int close(int fd) override;
  int sync(int fd) override;
  int rewind(int fd) override;
  int changeMode(int fd, mode_t mode) override;
  int rename(const std::string& from, const std::string& to) override;
  int unlink(const std::string& path) override;
  int makeFolder(const std::string& path, mode_t mode) override;
  int createUnnamed(const std::string& name) override;
  int duplicate(int fd) override;
  int renameNoReplace(const std::string& from, const std::string& to) override;
  int link(const std::string& from, const std::string& to) override;
  int truncate(int fd, off_t size) override;
  ssize_t readAt(int fd, void* buffer, std::size_t size, off_t offset) override;
  ssize_t writeAt(int fd, const void* bytes, std::size_t size, off_t offset) override;
  int lockWhole(int fd, short type) override;
  int setCloseOnExec(int fd, bool closed) override;
  int fileStatus(int fd, struct stat& status) override { return base_.fileStatus(fd, status); }
  int linkStatus(const std::string& path, struct stat& status) override { return base_.linkStatus(path, status); }
  int status(const std::string& path, struct stat& status) override { return base_.status(path, status); }
  bool canWrite(const std::string& path) override { return base_.canWrite(path); }
  bool canWriteInto(const std::string& folder) override { return base_.canWriteInto(folder); }
  int lockHeldByAnother(int fd) override { return base_.lockHeldByAnother(fd); }
  int accessMode(int fd) override { return base_.accessMode(fd); }
  std::optional<std::string> followLinks(const std::string& path) override { return base_.followLinks(path); }
  std::vector<std::string> listFolder(const std::string& folder) override { return base_.listFolder(folder); }

  long operations() const { return count_; }

 private:
  // True (errno set) when this operation is the one to fail.
  bool failsNow(const char* operation, const std::string& subject);

  FileSystem& base_;
  long failAt_;
  int errno_;
  std::string logPath_;
  bool lasting_;
  long count_ = 0;
};

// The parts of a program whose files the test hook can fail one at a time: the data folder's
// files, a printer port's file or device, the PDF printer's documents, the folder lock, the
// scripted console's screen files, the user's printer settings.
enum class FilePart { kDataFolder, kPrinter, kPdf, kLock, kScreen, kSettings };

// The file system of this process for the part: the real one; in builds with the test hook, the
// fault-injecting one when KIV_FAULT_AT=<k>[:<errno>] is set, for the part KIV_FAULT_IN names
// (data, printer, pdf, lock, screen or settings; data when unset), its operations alone counted
// (KIV_FAULT_LOG names its log). The variables are read once and removed, so that only the first
// program of a chain is faulted.
FileSystem& processFileSystem(FilePart part = FilePart::kDataFolder);

}  // namespace kiv
