#include "files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <optional>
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

// The files the user keeps may be links to a file elsewhere, which the suite then reads and
// replaces in place. Every other file of the data folder is one the suite makes for itself
// (letter files, temp.dat, output.prn, records.hlp, temporary files): those are never followed
// through a link, so a link left at such a name cannot make the suite write outside the folder.
bool isUsersFile(std::string_view path) {
  const std::string lower = lowerCase(path);
  return lower == "catalog.dat" || lower == "catalog.bak" || lower == "setup.dat";
}

const char* kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a plain file";
}

[[noreturn]] void throwNotPlain(const std::string& path, std::string_view operation, mode_t mode) {
  if (S_ISLNK(mode)) {
    throw Error(ErrorKind::kFile, path, operation,
                "it is a link, and the suite does not follow links to its own files");
  }
  throw Error(ErrorKind::kFile, path, operation, std::string("it is ") + kindOf(mode) + ", not a plain file");
}

// The name of a replacement in progress: "<file>~kiv-" and six letters or digits. Distinctive,
// so that removing what a killed run left can never take a file of the user's.
constexpr std::string_view kTemporaryMark = "~kiv-";
constexpr std::size_t kTemporaryLetters = 6;

bool isTemporaryName(std::string_view name, std::string_view of) {
  const std::size_t mark = name.rfind(kTemporaryMark);
  if (mark == std::string_view::npos || mark == 0) return false;
  if (!of.empty() && name.substr(0, mark) != of) return false;
  const std::string_view letters = name.substr(mark + kTemporaryMark.size());
  if (letters.size() != kTemporaryLetters) return false;
  return std::all_of(letters.begin(), letters.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
}

std::string temporaryNameFor(const std::string& target) {
  static constexpr char kLetters[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  static unsigned long long state = 0;
  if (state == 0) {
    struct timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    state = static_cast<unsigned long long>(now.tv_nsec) ^ (static_cast<unsigned long long>(::getpid()) << 32) ^
            static_cast<unsigned long long>(now.tv_sec);
  }
  std::string name = target + std::string(kTemporaryMark);
  for (std::size_t i = 0; i < kTemporaryLetters; ++i) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    name.push_back(kLetters[(state >> 33) % (sizeof kLetters - 1)]);
  }
  return name;
}

// The temporary files of replacements in progress, where a signal handler can reach them: plain
// buffers set before the file may exist and cleared once it has gone or taken its place. The
// first sort holds the most at once: its 27 letter files, each a draft until all are put in place.
constexpr int kSlots = 32;
char gTemporaryPaths[kSlots][PATH_MAX];
volatile sig_atomic_t gTemporaryInUse[kSlots];

int holdTemporaryPath(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (int slot = 0; slot < kSlots; ++slot) {
    if (gTemporaryInUse[slot]) continue;
    std::memcpy(gTemporaryPaths[slot], path.c_str(), path.size() + 1);
    // The name is complete before a handler can see the slot taken.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    gTemporaryInUse[slot] = 1;
    return slot;
  }
  return -1;  // more replacements at once than slots: the start-up clean-up still finds them
}

// Frees the slot, if one is held, and leaves slot at -1.
void releaseTemporaryPath(int& slot) {
  if (slot >= 0) gTemporaryInUse[slot] = 0;
  slot = -1;
}

// The permissions of a file made anew: 0666 less the process's umask (read by setting it and
// putting it back).
mode_t newFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

void removeTemporaryFilesInProgress() noexcept {
  for (int slot = 0; slot < kSlots; ++slot) {
    if (!gTemporaryInUse[slot]) continue;
    gTemporaryInUse[slot] = 0;
    ::unlink(gTemporaryPaths[slot]);
  }
}

OpenFile::OpenFile(Files& files, std::string name, int fd) : files_(files), name_(std::move(name)), fd_(fd) {
  files_.open_.push_back(this);
}

OpenFile::~OpenFile() {
  if (fd_ >= 0) files_.fileSystem().close(fd_);
  std::erase(files_.open_, this);
}

void OpenFile::release() {
  if (fd_ < 0) return;
  const int fd = fd_;
  fd_ = -1;
  std::erase(files_.open_, this);
  if (files_.fileSystem().close(fd) != 0) throwSystemError(name_, "close", errno);
}

LineReader::LineReader(Files& files, std::string name, int fd)
    : OpenFile(files, std::move(name), fd), buffer_(kBlockSize), splitter_(name_) {}

LineReader::~LineReader() = default;

bool LineReader::fill() {
  const ssize_t n = files_.fileSystem().read(fd_, buffer_.data(), buffer_.size());
  if (n < 0) throwSystemError(name_, "read", errno);
  splitter_.take(buffer_.data(), static_cast<std::size_t>(n));
  files_.progress();
  return n > 0;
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
    if (files_.fileSystem().rewind(fd_) != 0) throwSystemError(name_, "read from the start", errno);
  });
  splitter_.restart();
}

void OpenFile::releaseQuietly() noexcept {
  if (fd_ >= 0) files_.fileSystem().close(fd_);
  fd_ = -1;
  std::erase(files_.open_, this);
}

void LineReader::close() { release(); }

OutputFile::OutputFile(Files& files, std::string name, int fd) : OpenFile(files, std::move(name), fd) {
  pending_.reserve(kBlockSize);
}

OutputFile::OutputFile(Files& files, std::string name, std::string temporaryName, int slot, int fd)
    : OutputFile(files, std::move(name), fd) {
  temporaryName_ = std::move(temporaryName);
  slot_ = slot;
}

LineWriter::LineWriter(Files& files, std::string name, int fd) : OutputFile(files, std::move(name), fd) {}

LineWriter::LineWriter(Files& files, std::string name, std::string temporaryName, int slot, int fd,
                       std::string oldSpelling)
    : OutputFile(files, std::move(name), std::move(temporaryName), slot, fd), oldSpelling_(std::move(oldSpelling)) {}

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
void writePending(FileSystem& fs, int fd, const std::string& name, std::string& pending) {
  if (fd < 0) throw Error(ErrorKind::kFile, name, "write", "the file is closed");
  std::size_t done = 0;
  while (done < pending.size()) {
    const ssize_t n = fs.write(fd, pending.data() + done, pending.size() - done);
    if (n < 0) {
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
  // A new version that was never closed is abandoned: the old file stays.
  if (!temporaryName_.empty()) {
    abandonNewVersion();
    return;
  }
  // Every writer is closed, and so checked, before it goes; should one not be, what it holds is
  // still written as far as it can be.
  if (fd_ >= 0 && !pending_.empty()) {
    try {
      writePending(files_.fileSystem(), fd_, name_, pending_);
    } catch (...) {
    }
  }
}

void OutputFile::flush() {
  // Errors name the file the user knows (a replacement's temporary name is never shown).
  files_.attempt([this] { writePending(files_.fileSystem(), fd_, name_, pending_); });
  files_.progress();
}

void LineWriter::close() {
  if (fd_ < 0) return;
  if (!temporaryName_.empty() && files_.abandoning_) {
    abandonNewVersion();
    return;
  }
  try {
    flush();
    if (!temporaryName_.empty()) {
      // On the disk before its name: a power cut after the rename must not leave an empty file.
      files_.attempt([this] {
        if (files_.fileSystem().sync(fd_) != 0) throwSystemError(name_, "write to the disk", errno);
      });
    }
    release();
    if (!temporaryName_.empty()) {
      putNewVersionInPlace(name_);
      if (!oldSpelling_.empty()) {
        files_.attempt([this] {
          const int gone = files_.fileSystem().unlink(oldSpelling_);
          if (gone != 0 && errno != ENOENT) throwSystemError(oldSpelling_, "delete", errno);
        });
        oldSpelling_.clear();
      }
      files_.syncFolderOf(name_);
    }
  } catch (...) {
    // The failure is the one to report; the descriptor goes all the same, and a new version
    // with it.
    abandonNewVersion();
    throw;
  }
}

void OutputFile::putNewVersionInPlace(const std::string& target) {
  files_.attempt([&] {
    if (files_.fileSystem().rename(temporaryName_, target) != 0) {
      throwSystemError(name_, "put its new version in place", errno);
    }
  });
  releaseTemporaryPath(slot_);
  temporaryName_.clear();
}

void OutputFile::abandonNewVersion() noexcept {
  pending_.clear();
  releaseQuietly();
  if (!temporaryName_.empty()) {
    files_.removeTemporary(temporaryName_);
    temporaryName_.clear();
  }
  releaseTemporaryPath(slot_);
}

std::string Files::resolve(std::string_view name) const {
  checkPlainName(name);
  const std::string exact(name);
  struct stat st;
  if (fs_.linkStatus(exact, st) == 0) return exact;
  const std::string wanted = lowerCase(name);
  std::string found;
  for (const std::string& candidate : fs_.listFolder(".")) {
    // Several spellings of one name: take the first in byte order, so the choice is stable.
    if (lowerCase(candidate) == wanted && (found.empty() || candidate < found)) found = candidate;
  }
  return found.empty() ? wanted : found;
}

Files::Standing Files::standing(const std::string& path, std::string_view operation) const {
  struct stat st;
  if (fs_.linkStatus(path, st) != 0) return Standing::kMissing;
  if (S_ISLNK(st.st_mode)) {
    if (!isUsersFile(path)) return Standing::kOwnLink;
    if (fs_.status(path, st) != 0) {
      throw Error(ErrorKind::kFile, path, operation, "it is a link to a file that does not exist");
    }
  }
  if (!S_ISREG(st.st_mode)) throwNotPlain(path, operation, st.st_mode);
  return Standing::kPlainFile;
}

int Files::openPlain(const std::string& path, int flags, std::string_view operation) {
  const bool creating = (flags & O_CREAT) != 0;
  if (standing(path, operation) == Standing::kOwnLink) {
    if (!creating) throwNotPlain(path, operation, S_IFLNK);
    // A link at the name of a file the suite makes for itself goes first; the file is made anew.
    if (fs_.unlink(path) != 0) throwSystemError(path, "remove the link at its name", errno);
  }
  // Without blocking: a named pipe put at the name after the look above must not hang the open.
  const int nofollow = isUsersFile(path) ? 0 : O_NOFOLLOW;
  const int fd = fs_.open(path, flags | O_NONBLOCK | nofollow, 0666);
  if (fd < 0) {
    if (errno == ELOOP && nofollow != 0) throwNotPlain(path, operation, S_IFLNK);
    throwSystemError(path, operation, errno);
  }
  struct stat st{};
  if (fs_.fileStatus(fd, st) != 0 || !S_ISREG(st.st_mode)) {
    fs_.close(fd);
    throwNotPlain(path, operation, st.st_mode);
  }
  return fd;
}

int Files::openPlainForReading(const std::string& path) { return openPlain(path, O_RDONLY, "open for reading"); }

bool Files::exists(std::string_view name) const {
  const std::string path = resolve(name);
  struct stat st;
  // A link at the name of one of the suite's own files counts, so that it can be removed.
  if (!isUsersFile(path)) return fs_.linkStatus(path, st) == 0;
  return fs_.status(path, st) == 0;
}

void Files::ensureFileExists(std::string_view name) {
  attempt([&] {
    const std::string path = resolve(name);
    // An existing file is left alone: nothing is opened for writing, so a read-only catalogue or
    // folder can still be read.
    if (standing(path, "open") == Standing::kPlainFile) return;
    const int fd = openPlain(path, O_WRONLY | O_APPEND | O_CREAT, "create");
    if (fs_.close(fd) != 0) throwSystemError(path, "close", errno);
  });
}

LineReader Files::openForReading(std::string_view name) {
  std::string path;
  const int fd = attempt([&] {
    path = resolve(name);
    return openPlainForReading(path);
  });
  return LineReader(*this, std::move(path), fd);
}

LineWriter Files::openForAppending(std::string_view name) {
  std::string path;
  const int fd = attempt([&] {
    path = resolve(name);
    return openPlain(path, O_WRONLY | O_APPEND | O_CREAT, "open for appending");
  });
  return LineWriter(*this, std::move(path), fd);
}

LineWriter Files::startAfresh(std::string_view name) {
  std::string path;
  std::string temporary;
  int slot = -1;
  std::string oldSpelling;
  const int fd = attempt([&] {
    // The new file gets the suite's spelling of the name; the old one goes whatever its spelling.
    oldSpelling = resolve(name);
    path = lowerCase(name);
    // Checked for what it is (a link at one of the suite's own names is replaced by the rename,
    // never followed).
    standing(oldSpelling, "save its new version");
    if (oldSpelling == path) oldSpelling.clear();
    return createTemporary(path, path, newFileMode(), temporary, slot);
  });
  return LineWriter(*this, std::move(path), std::move(temporary), slot, fd, std::move(oldSpelling));
}

void Files::deleteFile(std::string_view name) {
  attempt([&] {
    const std::string path = resolve(name);
    if (fs_.unlink(path) != 0) throwSystemError(path, "delete", errno);
  });
}

void Files::renameFile(std::string_view oldName, std::string_view newName) {
  attempt([&] {
    const std::string from = resolve(oldName);
    const std::string to = resolve(newName);
    standing(from, "rename to " + to);
    syncClosedFile(from, from);
    // rename(2) replaces the target in one step, so there is never a moment without the file.
    if (fs_.rename(from, to) != 0) throwSystemError(from, "rename to " + to, errno);
  });
  syncFolderOf(std::string(newName));
}

void Files::syncClosedFile(const std::string& path, const std::string& name) {
  // fsync(2) on a descriptor open for reading writes out what every descriptor of the file wrote.
  const int fd = fs_.open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK, 0);
  if (fd < 0) throwSystemError(name, "write to the disk", errno);
  if (fs_.sync(fd) != 0) {
    const int error = errno;
    fs_.close(fd);
    throwSystemError(name, "write to the disk", error);
  }
  if (fs_.close(fd) != 0) throwSystemError(name, "write to the disk", errno);
}

void Files::syncFolderOf(const std::string& path) noexcept {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  // The new version is in place and whole by now, so a failure here is not reported as a save
  // that failed: the file stands, only its name might not outlive a power cut. Some file systems
  // (a few FUSE ones, older network ones) refuse to sync a folder at all.
  const int fd = fs_.open(folder, O_RDONLY | O_DIRECTORY, 0);
  if (fd < 0) return;
  fs_.sync(fd);
  fs_.close(fd);
}

ReplacementFile Files::startReplacement(std::string_view name) {
  std::string path;
  std::string target;
  std::string temporary;
  int slot = -1;
  const int fd = attempt([&] {
    path = resolve(name);
    target = path;
    const Standing at = standing(path, "save its new version");
    struct stat st;
    mode_t mode;
    if (at == Standing::kPlainFile && fs_.linkStatus(path, st) == 0 && S_ISLNK(st.st_mode)) {
      // A link of the user's: the file it leads to is replaced, in its own folder, and the link
      // stays as it is.
      const std::optional<std::string> followed = fs_.followLinks(path);
      if (!followed) throwSystemError(path, "follow its link", errno);
      target = *followed;
    }
    if (at == Standing::kPlainFile && fs_.status(target, st) == 0) {
      // A file the user has made read-only is not replaced behind its back.
      if (!fs_.canWrite(target)) throwSystemError(path, "save its new version", errno);
      mode = st.st_mode & 07777;
    } else {
      mode = newFileMode();
    }
    return createTemporary(path, target, mode, temporary, slot);
  });
  return ReplacementFile(*this, std::move(path), std::move(target), std::move(temporary), slot, fd);
}

int Files::createTemporary(const std::string& path, const std::string& target, mode_t mode, std::string& temporary,
                           int& slot, int* refused) {
  int opened = -1;
  for (int tries = 0; opened < 0 && tries < 100; ++tries) {
    temporary = temporaryNameFor(target);
    // The name is where an ending signal finds it before the file exists, so that there is no
    // moment in which the file could be left. (A file of that name made by someone else is of the
    // suite's own pattern all the same.)
    slot = holdTemporaryPath(temporary);
    opened = fs_.open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (opened < 0) {
      const int error = errno;
      releaseTemporaryPath(slot);
      if (refused != nullptr && (error == EACCES || error == EROFS || error == EPERM)) {
        *refused = error;
        return -1;
      }
      if (error != EEXIST) throwSystemError(path, "save its new version", error);
    }
  }
  if (opened < 0) throwSystemError(path, "save its new version", EEXIST);
  // The new file gets the old one's permissions, or those of any new file.
  if (fs_.changeMode(opened, mode) != 0) {
    const int error = errno;
    fs_.close(opened);
    removeTemporary(temporary);
    releaseTemporaryPath(slot);
    throwSystemError(path, "save its new version", error);
  }
  return opened;
}

void Files::removeTemporary(const std::string& path) noexcept {
  // A removal that fails is tried once more; what is still left goes at the next start.
  if (fs_.unlink(path) != 0 && errno != ENOENT) fs_.unlink(path);
}

void Files::removeStrayTemporaryFiles() noexcept {
  // Only the suite's own scratch names go, and only files of this user: `notes.txt~kiv-draft1`
  // or a file another user left beside a shared catalogue is none of the suite's business.
  const auto removeIn = [this](const std::string& folder, const auto& isOwnName) {
    for (const std::string& name : fs_.listFolder(folder)) {
      if (!isTemporaryName(name, "")) continue;
      if (!isOwnName(std::string_view(name).substr(0, name.rfind(kTemporaryMark)))) continue;
      const std::string path = folder + "/" + name;
      struct stat st;
      if (fs_.linkStatus(path, st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) removeTemporary(path);
    }
  };
  // The names the suite writes in the data folder, spelt in any case as the folder has them.
  removeIn(".", [](std::string_view name) {
    const std::string lower = lowerCase(name);
    if (isUsersFile(lower) || lower == "output.prn" || lower == "records.hlp" || lower == "temp.dat") return true;
    // The letter files of the alphabetical list: a.d to z.d, and 0.d.
    return lower.size() == 3 && lower.compare(1, 2, ".d") == 0 &&
           ((lower[0] >= 'a' && lower[0] <= 'z') || lower[0] == '0');
  });
  // A replacement of a file the user linked to is made beside the file it leads to, under that
  // file's own name.
  for (const char* users : {"catalog.dat", "catalog.bak", "setup.dat"}) {
    try {
      const std::string path = resolve(users);
      struct stat st;
      if (fs_.linkStatus(path, st) != 0 || !S_ISLNK(st.st_mode)) continue;
      const std::optional<std::string> target = fs_.followLinks(path);
      if (!target) continue;
      const std::size_t slash = target->rfind('/');
      if (slash == std::string::npos) continue;
      const std::string ownName = target->substr(slash + 1);
      removeIn(slash == 0 ? "/" : target->substr(0, slash), [&](std::string_view name) { return name == ownName; });
    } catch (...) {
      // A clean-up that cannot look is no reason not to start.
    }
  }
}

ReplacementFile::ReplacementFile(Files& files, std::string name, std::string target, std::string temporaryName,
                                 int slot, int fd)
    : OutputFile(files, std::move(name), std::move(temporaryName), slot, fd), target_(std::move(target)) {}

ReplacementFile::~ReplacementFile() { abandonNewVersion(); }

void ReplacementFile::commit() {
  try {
    flush();
    if (files_.fileSystem().sync(fd_) != 0) throwSystemError(name_, "write to the disk", errno);
    release();
    putNewVersionInPlace(target_);
    files_.syncFolderOf(target_);
  } catch (...) {
    abandonNewVersion();
    throw;
  }
}

void ReplacementFile::close() { abandonNewVersion(); }

void Files::closeAll() {
  std::optional<Error> firstFailure;
  while (!open_.empty()) {
    OpenFile* file = open_.back();
    try {
      file->close();
    } catch (const Error& e) {
      if (!firstFailure) firstFailure = e;
    }
    // close() leaves the list even when it fails.
    if (!open_.empty() && open_.back() == file) open_.pop_back();
  }
  if (firstFailure) throw *firstFailure;
}

void Files::closeAllQuietly() noexcept {
  abandoning_ = true;
  try {
    closeAll();
  } catch (...) {
  }
  abandoning_ = false;
  dropDrafts();
}

void Files::dropDrafts() noexcept {
  while (!drafts_.empty()) drafts_.back()->drop();
}

WorkFileDraft::WorkFileDraft(Files& files, std::string_view name, Start start, WhereRefused refused)
    : files_(files), name_(name) {
  int fd = files_.attempt([&] {
    const std::string path = lowerCase(name_);
    refused_ = 0;
    const int made = files_.createTemporary(path, path, newFileMode(), temporaryName_, slot_,
                                            refused == WhereRefused::kKeepUnnamed ? &refused_ : nullptr);
    if (made >= 0) return made;
    const int unnamed = files_.fileSystem().createUnnamed(path);
    if (unnamed < 0) throwSystemError(name_, "save its new version", errno);
    return unnamed;
  });
  if (refused_ != 0) {
    temporaryName_.clear();
    unnamed_ = fd;
  }
  files_.drafts_.push_back(this);
  try {
    if (unnamed_ >= 0) fd = openTemporary(O_WRONLY | O_APPEND, "save its new version");
    LineWriter draft(files_, name_, fd);
    if (start == Start::kAsTheFile) {
      std::string path;
      const int old = files_.attempt([&]() -> int {
        path = files_.resolve(name_);
        // A link at the name of one of the suite's own files is not followed: it is replaced
        // by the new version, as a file opened for appending would replace it.
        if (files_.standing(path, "open for reading") != Files::Standing::kPlainFile) return -1;
        return files_.openPlainForReading(path);
      });
      if (old >= 0) {
        LineReader reader(files_, path, old);
        std::vector<char> block(kBlockSize);
        for (;;) {
          const ssize_t n = files_.attempt([&] {
            const ssize_t got = files_.fileSystem().read(old, block.data(), block.size());
            if (got < 0) throwSystemError(path, "read", errno);
            return got;
          });
          if (n == 0) break;
          draft.write(std::string_view(block.data(), static_cast<std::size_t>(n)));
        }
        reader.close();
      }
    }
    draft.close();
  } catch (...) {
    drop();
    throw;
  }
}

WorkFileDraft::~WorkFileDraft() { drop(); }

int WorkFileDraft::openTemporary(int flags, std::string_view operation) {
  return files_.attempt([&] {
    if (unnamed_ >= 0) {
      FileSystem& fs = files_.fileSystem();
      const int fd = fs.duplicate(unnamed_);
      if (fd < 0) throwSystemError(name_, operation, errno);
      // Every descriptor of the unnamed file shares one position; a reader starts at the top
      // (writes go to the end all the same).
      if ((flags & O_ACCMODE) == O_RDONLY && fs.rewind(fd) != 0) {
        const int error = errno;
        fs.close(fd);
        throwSystemError(name_, operation, error);
      }
      return fd;
    }
    if (temporaryName_.empty()) throw Error(ErrorKind::kFile, name_, operation, "its draft is gone");
    const int fd = files_.fileSystem().open(temporaryName_, flags | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) throwSystemError(name_, operation, errno);
    return fd;
  });
}

LineWriter WorkFileDraft::openForAppending() {
  return LineWriter(files_, name_, openTemporary(O_WRONLY | O_APPEND, "open for appending"));
}

LineReader WorkFileDraft::openForReading() {
  return LineReader(files_, name_, openTemporary(O_RDONLY, "open for reading"));
}

void WorkFileDraft::takeOver(WorkFileDraft& other) {
  files_.attempt([&] {
    if (refused_ != 0 || other.refused_ != 0) {
      throwSystemError(name_, "save its new version", refused_ != 0 ? refused_ : other.refused_);
    }
    if (files_.fileSystem().rename(other.temporaryName_, temporaryName_) != 0) {
      throwSystemError(name_, "save its new version", errno);
    }
  });
  releaseTemporaryPath(other.slot_);
  other.temporaryName_.clear();
  std::erase(files_.drafts_, &other);
}

void WorkFileDraft::putInPlace() {
  files_.attempt([&] {
    if (unnamed_ >= 0) throwSystemError(name_, "put its new version in place", refused_);
    if (temporaryName_.empty()) {
      throw Error(ErrorKind::kFile, name_, "put its new version in place", "its draft is gone");
    }
    const std::string target = files_.resolve(name_);
    files_.standing(target, "put its new version in place");
    files_.syncClosedFile(temporaryName_, name_);
    if (files_.fileSystem().rename(temporaryName_, target) != 0) {
      throwSystemError(name_, "put its new version in place", errno);
    }
  });
  releaseTemporaryPath(slot_);
  temporaryName_.clear();
  std::erase(files_.drafts_, this);
  files_.syncFolderOf(name_);
}

void WorkFileDraft::drop() noexcept {
  if (!temporaryName_.empty()) files_.removeTemporary(temporaryName_);
  temporaryName_.clear();
  if (unnamed_ >= 0) files_.fileSystem().close(unnamed_);
  unnamed_ = -1;
  releaseTemporaryPath(slot_);
  std::erase(files_.drafts_, this);
}

}  // namespace kiv
