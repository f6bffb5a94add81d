#include "files.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <stdexcept>

#include "error.h"
#include "text.h"

namespace kiv {
namespace {

constexpr std::size_t kBlockSize = 64 * 1024;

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

const char* kindOf(FileKind kind) {
  switch (kind) {
    case FileKind::kFolder:
      return "a folder";
    case FileKind::kNamedPipe:
      return "a named pipe";
    case FileKind::kCharacterDevice:
    case FileKind::kBlockDevice:
      return "a device";
    case FileKind::kSocket:
      return "a socket";
    default:
      return "not a plain file";
  }
}

[[noreturn]] void throwNotPlain(const std::string& path, std::string_view operation, FileKind kind) {
  if (kind == FileKind::kLink) {
    throw Error(ErrorKind::kFile, path, operation,
                "it is a link, and the suite does not follow links to its own files");
  }
  throw Error(ErrorKind::kFile, path, operation, std::string("it is ") + kindOf(kind) + ", not a plain file");
}

// The work files that only pass from one program to the next within a chain: the letter files
// of the alphabetical list (a.d to z.d, and 0.d) and kiv-h's count for kiv-j (temp.dat).
bool passesWithinChain(std::string_view lower) {
  if (lower == "temp.dat") return true;
  return lower.size() == 3 && lower.compare(1, 2, ".d") == 0 &&
         ((lower[0] >= 'a' && lower[0] <= 'z') || lower[0] == '0');
}

}  // namespace

NewVersion::Failure userFileFailure(std::string name, const NewVersion::StageWords& words) {
  return [name = std::move(name), words](NewVersion::Stage stage, int error, const std::string&) {
    if (stage == NewVersion::Stage::kDurable) throw NotDurable(name, error);
    throwSystemError(name, words[static_cast<std::size_t>(stage)], error);
  };
}

NotDurable::NotDurable(const std::string& name, int errnoValue)
    : Error(ErrorKind::kFile, name, {},
            "the new file is in place but could not be made durable: " + systemCause(errnoValue)),
      cause_(systemCause(errnoValue)) {}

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
  const long n = files_.fileSystem().read(fd_, buffer_.data(), buffer_.size());
  if (n < 0) throwSystemError(name_, "read", errno);
  splitter_.take(buffer_.data(), static_cast<std::size_t>(n));
  bytesRead_ += n;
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
  bytesRead_ = 0;
}

bool LineReader::fileStatus(FileStatus& status) {
  return fd_ >= 0 && files_.fileSystem().fileStatus(fd_, status) == 0;
}

void OpenFile::releaseQuietly() noexcept {
  if (fd_ >= 0) files_.fileSystem().close(fd_);
  fd_ = -1;
  std::erase(files_.open_, this);
}

void OpenFile::forget() noexcept {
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
void writePending(FileSystem& fs, int fd, const std::string& name, std::string& pending) {
  if (fd < 0) throw Error(ErrorKind::kFile, name, "write", "the file is closed");
  std::size_t written = 0;
  const bool whole = fs.writeAll(fd, pending, written) == 0;
  const int err = errno;
  pending.erase(0, written);
  if (!whole) throwSystemError(name, "write", err);
}

}  // namespace

LineWriter::~LineWriter() {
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
  FileStatus st;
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
  FileStatus st;
  if (fs_.linkStatus(path, st) != 0) return Standing::kMissing;
  if (st.isLink()) {
    if (!isUsersFile(path)) return Standing::kOwnLink;
    if (fs_.status(path, st) != 0) {
      throw Error(ErrorKind::kFile, path, operation, "it is a link to a file that does not exist");
    }
  }
  if (!st.isPlain()) throwNotPlain(path, operation, st.kind);
  return Standing::kPlainFile;
}

int Files::openPlain(const std::string& path, unsigned flags, std::string_view operation) {
  const bool creating = (flags & Open::kCreate) != 0;
  if (standing(path, operation) == Standing::kOwnLink) {
    if (!creating) throwNotPlain(path, operation, FileKind::kLink);
    // A link at the name of a file the suite makes for itself goes first; the file is made anew.
    if (fs_.unlink(path) != 0) throwSystemError(path, "remove the link at its name", errno);
  }
  // Without blocking: a named pipe put at the name after the look above must not hang the open.
  const unsigned nofollow = isUsersFile(path) ? 0 : Open::kNoFollow;
  const int fd = fs_.open(path, flags | Open::kNonBlocking | nofollow, 0666);
  if (fd < 0) {
    if (errno == ELOOP && nofollow != 0) throwNotPlain(path, operation, FileKind::kLink);
    throwSystemError(path, operation, errno);
  }
  FileStatus st;
  if (fs_.fileStatus(fd, st) != 0 || !st.isPlain()) {
    fs_.close(fd);
    throwNotPlain(path, operation, st.kind);
  }
  return fd;
}

int Files::openPlainForReading(const std::string& path) { return openPlain(path, Open::kRead, "open for reading"); }

bool Files::exists(std::string_view name) const {
  const std::string path = resolve(name);
  FileStatus st;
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
    const int fd = openPlain(path, Open::kWrite | Open::kAppend | Open::kCreate, "create");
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

void Files::checkChangesAllowed() const {
  if (!refused_.empty()) throw ChangesRefused(refused_);
}

NewVersion Files::newVersionOf(const std::string& name) {
  return NewVersion(fs_, userFileFailure(name),
                    passesWithinChain(lowerCase(name)) ? NewVersion::Lasting::kChain : NewVersion::Lasting::kPowerCut);
}

ReplacementFile Files::startAfresh(std::string_view name, std::optional<unsigned> mode) {
  checkChangesAllowed();
  const std::string path = lowerCase(name);
  NewVersion version = newVersionOf(path);
  std::string oldSpelling;
  attempt([&] {
    // The new file gets the suite's spelling of the name; the old one goes whatever its spelling.
    oldSpelling = resolve(name);
    // Checked for what it is (a link at one of the suite's own names is replaced by the rename,
    // never followed).
    standing(oldSpelling, "save its new version");
    if (oldSpelling == path) oldSpelling.clear();
    version.create(path, mode.value_or(fs_.newFileMode()));
  });
  return ReplacementFile(*this, path, std::move(version), std::move(oldSpelling));
}

void Files::deleteFile(std::string_view name) {
  checkChangesAllowed();
  attempt([&] {
    const std::string path = resolve(name);
    if (fs_.unlink(path) != 0) throwSystemError(path, "delete", errno);
  });
}

std::optional<unsigned> Files::permissionsOf(std::string_view name) const {
  FileStatus st;
  if (fs_.status(resolve(name), st) != 0 || !st.isPlain()) return std::nullopt;
  return st.permissions;
}

std::optional<std::int64_t> Files::sizeOf(std::string_view name) const {
  FileStatus st;
  if (fs_.status(resolve(name), st) != 0 || !st.isPlain()) return std::nullopt;
  return st.size;
}

ReplacementFile Files::startReplacement(std::string_view name) {
  checkChangesAllowed();
  std::string path;
  std::optional<NewVersion> version;
  attempt([&] {
    path = resolve(name);
    std::string target = path;
    const Standing at = standing(path, "save its new version");
    FileStatus st;
    unsigned mode;
    if (at == Standing::kPlainFile && fs_.linkStatus(path, st) == 0 && st.isLink()) {
      // A link of the user's: the file it leads to is replaced, in its own folder, and the link
      // stays as it is.
      const std::optional<std::string> followed = fs_.followLinks(path);
      if (!followed) throwSystemError(path, "follow its link", errno);
      target = *followed;
    }
    if (at == Standing::kPlainFile && fs_.status(target, st) == 0) {
      // A file the user has made read-only is not replaced behind its back.
      if (!fs_.canWrite(target)) throwSystemError(path, "save its new version", errno);
      mode = st.permissions;
    } else {
      mode = fs_.newFileMode();
    }
    version.emplace(newVersionOf(path));
    version->create(target, mode);
  });
  return ReplacementFile(*this, std::move(path), std::move(*version), "");
}

void Files::removeStrayTemporaryFiles() noexcept {
  // Only the suite's own scratch names go, only files of this user (`notes.txt~kiv-draft1` or a
  // file another user left beside a shared catalogue is none of the suite's business), and only
  // those whose writer holds them no longer: another suite may be writing beside the file a
  // linked catalogue leads to right now.
  // The names the suite writes in the data folder, spelt in any case as the folder has them.
  removeStrayTemporaryFilesIn(fs_, ".", [](std::string_view name) {
    const std::string lower = lowerCase(name);
    if (isUsersFile(lower) || lower == "output.prn" || lower == "records.hlp" || lower == "catalog.undo") return true;
    return passesWithinChain(lower);
  });
  // A replacement of a file the user linked to is made beside the file it leads to, under that
  // file's own name.
  for (const char* users : {"catalog.dat", "catalog.bak", "setup.dat"}) {
    try {
      const std::string path = resolve(users);
      FileStatus st;
      if (fs_.linkStatus(path, st) != 0 || !st.isLink()) continue;
      const std::optional<std::string> target = fs_.followLinks(path);
      if (!target) continue;
      const std::size_t slash = target->rfind('/');
      if (slash == std::string::npos) continue;
      const std::string ownName = target->substr(slash + 1);
      removeStrayTemporaryFilesIn(fs_, slash == 0 ? "/" : target->substr(0, slash),
                                  [&](std::string_view name) { return name == ownName; });
    } catch (...) {
      // A clean-up that cannot look is no reason not to start.
    }
  }
}

ReplacementFile::ReplacementFile(Files& files, std::string name, NewVersion version, std::string oldSpelling)
    : OutputFile(files, std::move(name), version.descriptor()),
      version_(std::move(version)),
      oldSpelling_(std::move(oldSpelling)) {}

ReplacementFile::~ReplacementFile() { abandon(); }

void ReplacementFile::abandon() noexcept {
  pending_.clear();
  // The descriptor is the new version's own.
  forget();
  version_.abandon();
}

void ReplacementFile::commit(const std::function<void()>& beforePlacing) {
  try {
    flush();
  } catch (...) {
    abandon();
    throw;
  }
  forget();
  try {
    version_.commit(files_.steps(), beforePlacing);
  } catch (const NotDurable&) {
    // In place all the same: the old spelling goes as after any other commit.
    removeOldSpelling();
    throw;
  }
  removeOldSpelling();
}

void ReplacementFile::removeOldSpelling() {
  if (oldSpelling_.empty()) return;
  files_.attempt([this] {
    const int gone = files_.fileSystem().unlink(oldSpelling_);
    if (gone != 0 && errno != ENOENT) throwSystemError(oldSpelling_, "delete", errno);
  });
  oldSpelling_.clear();
}

void ReplacementFile::close() { abandon(); }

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
  try {
    closeAll();
  } catch (...) {
  }
  dropDrafts();
}

void Files::dropDrafts() noexcept {
  while (!drafts_.empty()) drafts_.back()->drop();
}

WorkFileDraft::WorkFileDraft(Files& files, std::string_view name, Start start, WhereRefused refused)
    : files_(files), name_(name), version_(files.newVersionOf(name_)) {
  files_.checkChangesAllowed();
  int fd = files_.attempt([&] {
    const std::string path = lowerCase(name_);
    refused_ = 0;
    if (version_.create(path, files_.fileSystem().newFileMode(), {},
                        refused == WhereRefused::kKeepUnnamed ? &refused_ : nullptr)) {
      return version_.releaseDescriptor();
    }
    const int unnamed = files_.fileSystem().createUnnamed(path);
    if (unnamed < 0) throwSystemError(name_, "save its new version", errno);
    return unnamed;
  });
  if (refused_ != 0) unnamed_ = fd;
  files_.drafts_.push_back(this);
  try {
    if (unnamed_ >= 0) fd = openTemporary(Open::kWrite | Open::kAppend, "save its new version");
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
          const long n = files_.attempt([&] {
            const long got = files_.fileSystem().read(old, block.data(), block.size());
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

int WorkFileDraft::openTemporary(unsigned flags, std::string_view operation) {
  return files_.attempt([&] {
    if (unnamed_ >= 0) {
      FileSystem& fs = files_.fileSystem();
      const int fd = fs.duplicate(unnamed_);
      if (fd < 0) throwSystemError(name_, operation, errno);
      // Every descriptor of the unnamed file shares one position; a reader starts at the top
      // (writes go to the end all the same).
      if ((flags & Open::kAccess) == Open::kRead && fs.rewind(fd) != 0) {
        const int error = errno;
        fs.close(fd);
        throwSystemError(name_, operation, error);
      }
      return fd;
    }
    if (!version_.holds()) throw Error(ErrorKind::kFile, name_, operation, "its draft is gone");
    const int fd =
        files_.fileSystem().open(version_.temporaryPath(), flags | Open::kNoFollow | Open::kNonBlocking, 0600);
    if (fd < 0) throwSystemError(name_, operation, errno);
    return fd;
  });
}

LineWriter WorkFileDraft::openForAppending() {
  return LineWriter(files_, name_, openTemporary(Open::kWrite | Open::kAppend, "open for appending"));
}

LineReader WorkFileDraft::openForReading() {
  return LineReader(files_, name_, openTemporary(Open::kRead, "open for reading"));
}

void WorkFileDraft::takeOver(WorkFileDraft& other) {
  files_.attempt([&] {
    if (refused_ != 0 || other.refused_ != 0) {
      throwSystemError(name_, "save its new version", refused_ != 0 ? refused_ : other.refused_);
    }
    version_.takeOver(other.version_);
  });
  std::erase(files_.drafts_, &other);
}

void WorkFileDraft::putInPlace() {
  files_.attempt([&] {
    if (unnamed_ >= 0) throwSystemError(name_, "put its new version in place", refused_);
    if (!version_.holds()) {
      throw Error(ErrorKind::kFile, name_, "put its new version in place", "its draft is gone");
    }
    const std::string target = files_.resolve(name_);
    files_.standing(target, "put its new version in place");
    version_.setTarget(target);
  });
  try {
    version_.commit(files_.steps());
  } catch (const NotDurable&) {
    std::erase(files_.drafts_, this);  // in place all the same
    throw;
  }
  std::erase(files_.drafts_, this);
}

void WorkFileDraft::drop() noexcept {
  version_.abandon();
  if (unnamed_ >= 0) files_.fileSystem().close(unnamed_);
  unnamed_ = -1;
  std::erase(files_.drafts_, this);
}

}  // namespace kiv
