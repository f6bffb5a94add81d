// A file system that fails one operation on demand, for the tests: the unit tests make one
// themselves, and in test builds the programs make one when KIV_FAULT_AT asks for it
// (platform/system_file_system.h).
#pragma once

#include <string>

#include "file_system.h"

namespace kiv {

// Fails one operation that changes or reads a file (open, read, write, a whole write or read,
// close, sync, rewind, change of mode, rename, link, unlink, making a folder, truncation, making an unnamed file,
// duplicating a descriptor, locking, the close-on-exec flag): the one numbered failAt, counted from
// 1, fails once with errnoValue and every other goes to the base, so a retry of the step succeeds.
// Lasting, every operation from that one on fails (a disk that has gone). With questionsCount the
// questions (status, permissions, links followed, the folder's names, the running program, a
// lock held) count and fail too: a look-up that fails is then the fault. A wait for a descriptor
// to be ready is never counted. When a log path is given, the failure is appended to it as
// "<k> <operation> <path or descriptor>".
class FaultInjectingFileSystem final : public FileSystem {
 public:
  FaultInjectingFileSystem(FileSystem& base, long failAt, int errnoValue, std::string logPath = {},
                           bool lasting = false, bool questionsCount = false);

  int open(const std::string& path, unsigned flags, unsigned permissions) override;
  long read(int fd, void* buffer, std::size_t size) override;
  long write(int fd, const void* bytes, std::size_t size) override;
  int writeAll(int fd, std::string_view bytes, std::size_t& written, WriteWatch* watch = nullptr) override;
  int readWhole(const std::string& path, std::string& contents, unsigned flags = 0,
                std::size_t limit = std::size_t(64) << 20) override;
  int close(int fd) override;
  int sync(int fd) override;
  int rewind(int fd) override;
  int changeMode(int fd, unsigned permissions) override;
  int rename(const std::string& from, const std::string& to) override;
  int unlink(const std::string& path) override;
  int makeFolder(const std::string& path, unsigned permissions) override;
  int createUnnamed(const std::string& name, unsigned flags = Open::kAppend) override;
  int duplicate(int fd) override;
  int renameNoReplace(const std::string& from, const std::string& to) override;
  int link(const std::string& from, const std::string& to) override;
  int truncate(int fd, std::int64_t size) override;
  long readAt(int fd, void* buffer, std::size_t size, std::int64_t offset) override;
  long writeAt(int fd, const void* bytes, std::size_t size, std::int64_t offset) override;
  int readAllAt(int fd, void* buffer, std::size_t size, std::int64_t offset) override;
  int writeAllAt(int fd, const void* bytes, std::size_t size, std::int64_t offset) override;
  int lockWhole(int fd, Lock lock) override;
  int setCloseOnExec(int fd, bool closed) override;

  int fileStatus(int fd, FileStatus& status) override;
  int linkStatus(const std::string& path, FileStatus& status) override;
  int status(const std::string& path, FileStatus& status) override;
  bool canWrite(const std::string& path) override;
  bool canWriteInto(const std::string& folder) override;
  bool canRun(const std::string& path) override;
  std::optional<Lock> lockHeldByAnother(int fd) override;
  int accessMode(int fd) override;
  std::optional<std::string> followLinks(const std::string& path) override;
  std::vector<std::string> listFolder(const std::string& folder) override;
  std::string runningProgram() override;
  int awaitReady(int fd, Ready what, std::chrono::milliseconds limit) override;

  unsigned newFileMode() override { return base_.newFileMode(); }
  std::uint64_t nameSeed() override { return base_.nameSeed(); }

  long operations() const { return count_; }

 private:
  // True (errno set) when this operation is the one to fail.
  bool failsNow(const char* operation, const std::string& subject);
  // The same for a question, which fails only when questions count.
  bool questionFails(const char* operation, const std::string& subject) {
    return questionsCount_ && failsNow(operation, subject);
  }

  FileSystem& base_;
  long failAt_;
  int errno_;
  std::string logPath_;
  bool lasting_;
  bool questionsCount_;
  long count_ = 0;
};

}  // namespace kiv
