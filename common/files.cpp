#include "files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "error.h"

namespace kiv {
namespace {

constexpr std::size_t kBlockSize = 64 * 1024;

std::string lowerCase(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

void checkPlainName(std::string_view name) {
  if (name.empty() || name.find('/') != std::string_view::npos || name == "." || name == "..") {
    throw std::invalid_argument("not a file name of the working directory: " + std::string(name));
  }
}

int openFile(const std::string& name, int flags) {
  for (;;) {
    const int fd = ::open(name.c_str(), flags | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno != EINTR) return -1;
  }
}

}  // namespace

OpenFile::OpenFile(Files& files, std::string name, int fd) : files_(files), name_(std::move(name)), fd_(fd) {
  files_.open_.push_back(this);
}

OpenFile::~OpenFile() {
  if (fd_ >= 0) ::close(fd_);
  std::erase(files_.open_, this);
}

void OpenFile::release() {
  if (fd_ < 0) return;
  const int fd = fd_;
  fd_ = -1;
  std::erase(files_.open_, this);
  if (::close(fd) != 0 && errno != EINTR) throwSystemError(name_, "close", errno);
}

LineReader::LineReader(Files& files, std::string name, int fd)
    : OpenFile(files, std::move(name), fd), buffer_(kBlockSize), splitter_(name_) {}

LineReader::~LineReader() = default;

bool LineReader::fill() {
  for (;;) {
    const ssize_t n = ::read(fd_, buffer_.data(), buffer_.size());
    if (n >= 0) {
      splitter_.take(buffer_.data(), static_cast<std::size_t>(n));
      files_.progress();
      return n > 0;
    }
    if (errno != EINTR) throwSystemError(name_, "read", errno);
  }
}

bool LineReader::readOn(std::string_view& line) {
  while (!splitter_.atEnd()) {
    files_.attempt([this] { return fill(); });
    if (splitter_.next(line)) return true;
  }
  return false;
}

void LineReader::rewind() {
  files_.attempt([this] {
    if (::lseek(fd_, 0, SEEK_SET) < 0) throwSystemError(name_, "read from the start", errno);
  });
  splitter_.restart();
}

void OpenFile::releaseQuietly() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  std::erase(files_.open_, this);
}

void LineReader::close() { release(); }

OutputFile::OutputFile(Files& files, std::string name, int fd) : OpenFile(files, std::move(name), fd) {
  pending_.reserve(kBlockSize);
}

LineWriter::LineWriter(Files& files, std::string name, int fd) : OutputFile(files, std::move(name), fd) {}

void OutputFile::writeLine(std::string_view line) {
  pending_.append(line);
  pending_.append("\r\n");
  if (pending_.size() >= kBlockSize) flush();
}

void OutputFile::write(std::string_view bytes) {
  pending_.append(bytes);
  if (pending_.size() >= kBlockSize) flush();
}

namespace {

// Writes the whole buffer; what was written leaves it, so a retry sends only the rest.
void writePending(int fd, const std::string& name, std::string& pending) {
  if (fd < 0) throw Error(name + ": cannot write: the file is closed");
  std::size_t done = 0;
  while (done < pending.size()) {
    const ssize_t n = ::write(fd, pending.data() + done, pending.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      pending.erase(0, done);
      throwSystemError(name, "write", err);
    }
    done += static_cast<std::size_t>(n);
  }
  pending.clear();
}

}  // namespace

LineWriter::~LineWriter() {
  // Every writer is closed, and so checked, before it goes; should one not be, what it holds is
  // still written as far as it can be.
  if (fd_ >= 0 && !pending_.empty()) {
    try {
      writePending(fd_, name_, pending_);
    } catch (...) {
    }
  }
}

void OutputFile::flush() {
  // Errors name the file the user knows (a replacement's temporary name is never shown).
  files_.attempt([this] { writePending(fd_, name_, pending_); });
  files_.progress();
}

void LineWriter::close() {
  if (fd_ < 0) return;
  try {
    flush();
  } catch (...) {
    // The failure is the one to report; the descriptor goes all the same.
    pending_.clear();
    releaseQuietly();
    throw;
  }
  release();
}

std::string Files::resolve(std::string_view name) const {
  checkPlainName(name);
  const std::string exact(name);
  struct stat st;
  if (::lstat(exact.c_str(), &st) == 0) return exact;
  const std::string wanted = lowerCase(name);
  std::string found;
  if (DIR* dir = ::opendir(".")) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string_view candidate(entry->d_name);
      // Several spellings of one name: take the first in byte order, so the choice is stable.
      if (lowerCase(candidate) == wanted && (found.empty() || candidate < found)) found = candidate;
    }
    ::closedir(dir);
  }
  return found.empty() ? wanted : found;
}

bool Files::exists(std::string_view name) const {
  struct stat st;
  return ::stat(resolve(name).c_str(), &st) == 0;
}

void Files::ensureFileExists(std::string_view name) {
  attempt([&] {
    const std::string path = resolve(name);
    const int fd = openFile(path, O_WRONLY | O_APPEND | O_CREAT);
    if (fd < 0) throwSystemError(path, "open for appending", errno);
    if (::close(fd) != 0 && errno != EINTR) throwSystemError(path, "close", errno);
  });
}

LineReader Files::openForReading(std::string_view name) {
  std::string path;
  const int fd = attempt([&] {
    path = resolve(name);
    const int opened = openFile(path, O_RDONLY);
    if (opened < 0) throwSystemError(path, "open for reading", errno);
    return opened;
  });
  return LineReader(*this, std::move(path), fd);
}

LineWriter Files::openForAppending(std::string_view name) {
  std::string path;
  const int fd = attempt([&] {
    path = resolve(name);
    const int opened = openFile(path, O_WRONLY | O_APPEND | O_CREAT);
    if (opened < 0) throwSystemError(path, "open for appending", errno);
    return opened;
  });
  return LineWriter(*this, std::move(path), fd);
}

LineWriter Files::startAfresh(std::string_view name) {
  ensureFileExists(name);
  deleteFile(name);
  return openForAppending(name);
}

void Files::deleteFile(std::string_view name) {
  attempt([&] {
    const std::string path = resolve(name);
    if (::unlink(path.c_str()) != 0) throwSystemError(path, "delete", errno);
  });
}

void Files::renameFile(std::string_view oldName, std::string_view newName) {
  attempt([&] {
    const std::string from = resolve(oldName);
    const std::string to = resolve(newName);
    // rename(2) replaces the target in one step, so there is never a moment without the file.
    if (::rename(from.c_str(), to.c_str()) != 0) throwSystemError(from, "rename to " + to, errno);
  });
}

ReplacementFile Files::startReplacement(std::string_view name) {
  std::string path;
  std::string temporary;
  const int fd = attempt([&] {
    path = resolve(name);
    temporary = path + ".XXXXXX";
    const int opened = ::mkstemp(temporary.data());
    if (opened < 0) throwSystemError(temporary, "create", errno);
    // The new file gets the old one's permissions, or those of any new file.
    struct stat old;
    mode_t mode;
    if (::stat(path.c_str(), &old) == 0) {
      mode = old.st_mode & 07777;
    } else {
      const mode_t mask = ::umask(0);
      ::umask(mask);
      mode = 0666 & ~mask;
    }
    ::fchmod(opened, mode);
    ::fcntl(opened, F_SETFD, FD_CLOEXEC);
    return opened;
  });
  return ReplacementFile(*this, std::move(path), std::move(temporary), fd);
}

ReplacementFile::ReplacementFile(Files& files, std::string name, std::string temporaryName, int fd)
    : OutputFile(files, std::move(name), fd), temporaryName_(std::move(temporaryName)) {}

ReplacementFile::~ReplacementFile() { abandon(); }

void ReplacementFile::commit() {
  try {
    flush();
    if (::fsync(fd_) != 0) throwSystemError(name_, "write to the disk", errno);
    release();
    files_.attempt([this] {
      if (::rename(temporaryName_.c_str(), name_.c_str()) != 0) {
        throwSystemError(temporaryName_, "rename to " + name_, errno);
      }
    });
    temporaryName_.clear();
  } catch (...) {
    abandon();
    throw;
  }
}

void ReplacementFile::close() { abandon(); }

void ReplacementFile::abandon() noexcept {
  pending_.clear();
  releaseQuietly();
  if (!temporaryName_.empty()) {
    ::unlink(temporaryName_.c_str());
    temporaryName_.clear();
  }
}

void Files::closeAll() {
  std::string firstFailure;
  while (!open_.empty()) {
    OpenFile* file = open_.back();
    try {
      file->close();
    } catch (const Error& e) {
      if (firstFailure.empty()) firstFailure = e.what();
    }
    // close() leaves the list even when it fails.
    if (!open_.empty() && open_.back() == file) open_.pop_back();
  }
  if (!firstFailure.empty()) throw Error(firstFailure);
}

void Files::closeAllQuietly() noexcept {
  try {
    closeAll();
  } catch (...) {
  }
}

}  // namespace kiv
