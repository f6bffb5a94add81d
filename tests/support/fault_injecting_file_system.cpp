/*
 * Stands in front of a real file system and hands calls on to it, except those picked to fail,
 * which give back a failure value with errno set. Operations pass through failsNow and questions
 * through questionFails; both draw on the one counter count_, so an operation's number is its
 * place in the order in which this object was called. A test that picks a number relies on the
 * calls coming in the same order in each run. A picked call does not reach the base, save for
 * close, which still gives the descriptor back.
 */
#include "fault_injecting_file_system.h"

#include <cerrno>

namespace kiv {

// The base is held by reference and must outlive this object. With failAt 0 and lasting false no
// fault is made but the counting goes on, so operations() then tells how many numbers a run uses
// up.
FaultInjectingFileSystem::FaultInjectingFileSystem(FileSystem& base, long failAt, int errnoValue, std::string logPath,
                                                   bool lasting, bool questionsCount)
    : base_(base),
      failAt_(failAt),
      errno_(errnoValue),
      logPath_(std::move(logPath)),
      lasting_(lasting),
      questionsCount_(questionsCount) {}

// Counts first and compares afterwards, so the first operation is number 1. With failAt 3, calls 1
// and 2 pass, 3 fails and 4 passes again; when lasting, 4 and the later ones fail as well.
bool FaultInjectingFileSystem::failsNow(const char* operation, const std::string& subject) {
  ++count_;
  if (count_ < failAt_ || (count_ > failAt_ && !lasting_)) return false;
  // The log is written through base_, not through this object: its own open, write and close are
  // neither counted nor made to fail. A log that cannot be opened is passed over and the fault
  // still happens.
  if (!logPath_.empty()) {
    const int fd = base_.open(logPath_, Open::kWrite | Open::kAppend | Open::kCreate, 0666);
    if (fd >= 0) {
      // An entry reads, for example, "3 rename /tmp/a"; calls that take two paths give only the
      // first.
      const std::string entry = std::to_string(count_) + " " + operation + " " + subject + "\n";
      std::size_t written = 0;
      base_.writeAll(fd, entry, written);
      base_.close(fd);
    }
  }
  // Set last, because the calls that write the log may change errno themselves.
  errno = errno_;
  return true;
}

int FaultInjectingFileSystem::open(const std::string& path, unsigned flags, unsigned permissions) {
  return failsNow("open", path) ? -1 : base_.open(path, flags, permissions);
}

long FaultInjectingFileSystem::read(int fd, void* buffer, std::size_t size) {
  return failsNow("read", std::to_string(fd)) ? -1 : base_.read(fd, buffer, size);
}

long FaultInjectingFileSystem::write(int fd, const void* bytes, std::size_t size) {
  return failsNow("write", std::to_string(fd)) ? -1 : base_.write(fd, bytes, size);
}

int FaultInjectingFileSystem::writeAll(int fd, std::string_view bytes, std::size_t& written, WriteWatch* watch) {
  // Cleared before the fault is decided, so that after a failure the caller reads 0 bytes written
  // and not a value left from before. The whole write counts as one operation, however many writes
  // the base needs for it.
  written = 0;
  return failsNow("write", std::to_string(fd)) ? -1 : base_.writeAll(fd, bytes, written, watch);
}

int FaultInjectingFileSystem::readWhole(const std::string& path, std::string& contents, unsigned flags,
                                        std::size_t limit) {
  if (!failsNow("read whole", path)) return base_.readWhole(path, contents, flags, limit);
  // Text left in the caller's string from an earlier read must not pass for the contents of this
  // file.
  contents.clear();
  return -1;
}

int FaultInjectingFileSystem::close(int fd) {
  // The one failure that still calls the base: without it each fault here would leak a descriptor.
  // The caller must not close the number again, as it may already belong to another file.
  if (!failsNow("close", std::to_string(fd))) return base_.close(fd);
  // As on Linux: the descriptor is closed all the same.
  base_.close(fd);
  // failsNow has set errno already, but the base's close in between may have changed it.
  errno = errno_;
  return -1;
}

int FaultInjectingFileSystem::sync(int fd) { return failsNow("sync", std::to_string(fd)) ? -1 : base_.sync(fd); }

int FaultInjectingFileSystem::rewind(int fd) { return failsNow("rewind", std::to_string(fd)) ? -1 : base_.rewind(fd); }

int FaultInjectingFileSystem::changeMode(int fd, unsigned permissions) {
  return failsNow("chmod", std::to_string(fd)) ? -1 : base_.changeMode(fd, permissions);
}

int FaultInjectingFileSystem::rename(const std::string& from, const std::string& to) {
  return failsNow("rename", from) ? -1 : base_.rename(from, to);
}

int FaultInjectingFileSystem::unlink(const std::string& path) {
  return failsNow("unlink", path) ? -1 : base_.unlink(path);
}

int FaultInjectingFileSystem::makeFolder(const std::string& path, unsigned permissions) {
  return failsNow("make folder", path) ? -1 : base_.makeFolder(path, permissions);
}

int FaultInjectingFileSystem::createUnnamed(const std::string& name, unsigned flags) {
  return failsNow("create unnamed", name) ? -1 : base_.createUnnamed(name, flags);
}

int FaultInjectingFileSystem::duplicate(int fd) {
  return failsNow("duplicate", std::to_string(fd)) ? -1 : base_.duplicate(fd);
}

int FaultInjectingFileSystem::renameNoReplace(const std::string& from, const std::string& to) {
  // Logged with the same word as a plain rename; the log does not tell the two apart except by
  // number.
  return failsNow("rename", from) ? -1 : base_.renameNoReplace(from, to);
}

int FaultInjectingFileSystem::link(const std::string& from, const std::string& to) {
  return failsNow("link", from) ? -1 : base_.link(from, to);
}

int FaultInjectingFileSystem::truncate(int fd, std::int64_t size) {
  return failsNow("truncate", std::to_string(fd)) ? -1 : base_.truncate(fd, size);
}

long FaultInjectingFileSystem::readAt(int fd, void* buffer, std::size_t size, std::int64_t offset) {
  return failsNow("read", std::to_string(fd)) ? -1 : base_.readAt(fd, buffer, size, offset);
}

long FaultInjectingFileSystem::writeAt(int fd, const void* bytes, std::size_t size, std::int64_t offset) {
  return failsNow("write", std::to_string(fd)) ? -1 : base_.writeAt(fd, bytes, size, offset);
}

int FaultInjectingFileSystem::readAllAt(int fd, void* buffer, std::size_t size, std::int64_t offset) {
  return failsNow("read", std::to_string(fd)) ? -1 : base_.readAllAt(fd, buffer, size, offset);
}

int FaultInjectingFileSystem::writeAllAt(int fd, const void* bytes, std::size_t size, std::int64_t offset) {
  return failsNow("write", std::to_string(fd)) ? -1 : base_.writeAllAt(fd, bytes, size, offset);
}

int FaultInjectingFileSystem::lockWhole(int fd, Lock lock) {
  return failsNow("lock", std::to_string(fd)) ? -1 : base_.lockWhole(fd, lock);
}

int FaultInjectingFileSystem::setCloseOnExec(int fd, bool closed) {
  return failsNow("close on exec", std::to_string(fd)) ? -1 : base_.setCloseOnExec(fd, closed);
}

int FaultInjectingFileSystem::fileStatus(int fd, FileStatus& status) {
  // When questions do not count, questionFails stops before failsNow and count_ stays as it was.
  // Turning them on therefore shifts the numbers: in a status followed by an open, the open is
  // number 1 without questions and number 2 with them.
  return questionFails("status", std::to_string(fd)) ? -1 : base_.fileStatus(fd, status);
}

int FaultInjectingFileSystem::linkStatus(const std::string& path, FileStatus& status) {
  return questionFails("link status", path) ? -1 : base_.linkStatus(path, status);
}

int FaultInjectingFileSystem::status(const std::string& path, FileStatus& status) {
  return questionFails("status", path) ? -1 : base_.status(path, status);
}

bool FaultInjectingFileSystem::canWrite(const std::string& path) {
  // A question that fails answers no, with errno set, and the base is not asked.
  return !questionFails("access", path) && base_.canWrite(path);
}

bool FaultInjectingFileSystem::canWriteInto(const std::string& folder) {
  return !questionFails("access", folder) && base_.canWriteInto(folder);
}

bool FaultInjectingFileSystem::canRun(const std::string& path) {
  return !questionFails("access", path) && base_.canRun(path);
}

std::optional<Lock> FaultInjectingFileSystem::lockHeldByAnother(int fd) {
  if (questionFails("lock held", std::to_string(fd))) return std::nullopt;
  return base_.lockHeldByAnother(fd);
}

int FaultInjectingFileSystem::accessMode(int fd) {
  return questionFails("access mode", std::to_string(fd)) ? -1 : base_.accessMode(fd);
}

std::optional<std::string> FaultInjectingFileSystem::followLinks(const std::string& path) {
  if (questionFails("follow links", path)) return std::nullopt;
  return base_.followLinks(path);
}

std::vector<std::string> FaultInjectingFileSystem::listFolder(const std::string& folder) {
  // The fault shows as an empty list; only errno says why.
  if (questionFails("list", folder)) return {};
  return base_.listFolder(folder);
}

std::string FaultInjectingFileSystem::runningProgram() {
  // There is no argument to log, so the subject is the Linux link to the running program.
  if (questionFails("running program", "/proc/self/exe")) return {};
  return base_.runningProgram();
}

int FaultInjectingFileSystem::awaitReady(int fd, Ready what, std::chrono::milliseconds limit) {
  // How often a caller waits can depend on timing; counting waits would let the numbers of later
  // operations move from run to run.
  return base_.awaitReady(fd, what, limit);
}

}  // namespace kiv
