// The text files of the suite: code page 437 lines ended by CR LF, in the working directory,
// names matched without regard to case. Every operation throws Error on failure, naming the file.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "error.h"
#include "file_system.h"
#include "line_splitter.h"
#include "new_version.h"
#include "steps.h"

namespace kiv {

class Files;
class WorkFileDraft;

// The words for a failed stage of a new version of a file of the user's (kDurable is said by
// NotDurable instead).
inline constexpr NewVersion::StageWords kFileStageWords =
    NewVersion::usualStageWords("save its new version", "save its new version");

// A new version put in place whose folder could not be written to the disk after the rename: the
// new file stands, but its name might not outlive a power cut. what() says so, naming the file.
class NotDurable : public Error {
 public:
  NotDurable(const std::string& name, int errnoValue);
  // The system's words for why, e.g. "Input/output error".
  const std::string& cause() const { return cause_; }

 private:
  std::string cause_;
};

// The failure of a new version of a file the user keeps, named as the user knows it: the words of
// its stage (the table given, kFileStageWords unless told), or NotDurable.
NewVersion::Failure userFileFailure(std::string name, const NewVersion::StageWords& words = kFileStageWords);

// A change of the data folder refused before anything was written (refuseChanges); what() says
// why, in the words the user is shown.
class ChangesRefused : public Error {
 public:
  explicit ChangesRefused(const std::string& why) : Error(ErrorKind::kFile, why) {}
};

// A file the frame knows to be open, so that starting another program can close it first
// (exec runs no destructors).
class OpenFile {
 public:
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  // Flushes and closes; throws Error when that fails (the file is closed all the same).
  virtual void close() = 0;
  bool isOpen() const { return fd_ >= 0; }
  const std::string& name() const { return name_; }

 protected:
  OpenFile(Files& files, std::string name, int fd);
  virtual ~OpenFile();
  // Closes the descriptor and leaves the open-file list; throws Error when close(2) fails.
  void release();
  // Closes the descriptor, whatever close(2) says, and leaves the list.
  void releaseQuietly() noexcept;
  // Leaves the list without closing the descriptor, which its owner closes.
  void forget() noexcept;

  Files& files_;
  std::string name_;
  int fd_;
};

// Reads a file from its first line to its last, in large blocks, split into lines as
// LineSplitter says: a line ends at a line feed, and a carriage return right before it is not
// part of the line. A line feed alone also ends a line (files edited on this machine), and a last
// line without its end is read all the same. A character 26 as the very last byte of the file is
// an old editor's end mark, not text.
class LineReader final : public OpenFile {
 public:
  LineReader(Files& files, std::string name, int fd);
  ~LineReader() override;
  // The next line, valid until the following call; false at the end of the file. Reading a block
  // is one step (a failed read is read again as the failure policy says); a line longer than
  // kLongestLine is an Error naming the file and the line.
  bool next(std::string_view& line) { return fd_ >= 0 && (splitter_.next(line) || readOn(line)); }
  // Hands visit every line that lies whole in the block read last, in one loop (see
  // LineSplitter::eachWholeLine); false when visit said stop. next() goes on after them.
  template <class Visit>
  bool nextInBlock(Visit&& visit) {
    return fd_ < 0 || splitter_.eachWholeLine(visit);
  }
  // How the line last read ended in the file: "\r\n", "\n", or "" for a last line without its
  // end, so that a file can be copied byte for byte around a changed line.
  std::string_view lineEnd() const { return splitter_.lineEnd(); }
  // Goes back to the first line, for one more pass over the file. A failure is a failing step.
  void rewind();
  void close() override;
  // The bytes read from the file so far (since the last rewind).
  std::int64_t bytesRead() const { return bytesRead_; }
  // The status of the file open for reading (fstat); false when it cannot be had or it is closed.
  bool fileStatus(FileStatus& status);

 private:
  bool fill();
  // Reads blocks until a line is whole or the file ends.
  bool readOn(std::string_view& line);

  std::vector<char> buffer_;
  LineSplitter splitter_;
  std::int64_t bytesRead_ = 0;
};

// Lines written to a file, each followed by CR LF. Output is buffered and every write is
// checked, so a full disk is an Error, never a silent loss.
class OutputFile : public OpenFile {
 public:
  void writeLine(std::string_view line);
  // Raw bytes, no line end added.
  void write(std::string_view bytes);
  // Writes what is buffered, as one step (a failure goes to the failure policy).
  void flush();

 protected:
  OutputFile(Files& files, std::string name, int fd);
  ~OutputFile() override = default;

  std::string pending_;
};

// Appends to a file; closing it writes what is left and checks the close.
class LineWriter final : public OutputFile {
 public:
  LineWriter(Files& files, std::string name, int fd);
  ~LineWriter() override;
  void close() override;
};

// A new version of a file (a NewVersion), written in lines: the old file stays as it was until
// commit() puts the new one in its place in one step, so a failure on the way (a full disk)
// leaves the old file as it was. Closing it without commit() abandons it and removes the
// temporary file, and so does letting it go, closing the frame's files and an ending signal. A
// link of the user's at the name stays: the file it leads to is replaced, beside itself. Errors
// name the file, never the temporary one.
class ReplacementFile final : public OutputFile {
 public:
  ReplacementFile(Files& files, std::string name, NewVersion version, std::string oldSpelling);
  ~ReplacementFile() override;
  // Writes what is buffered, writes the file to the disk and puts it in place, each a step; a
  // file of the old name spelt otherwise goes after. Throws Error (and abandons the new version)
  // when any of that fails; NotDurable when the new file is in place but its folder could not be
  // written to the disk. beforePlacing runs right before the rename, as NewVersion::commit says.
  void commit(const std::function<void()>& beforePlacing = {});
  // Abandons the new version.
  void close() override;

 private:
  void abandon() noexcept;
  void removeOldSpelling();

  NewVersion version_;
  std::string oldSpelling_;  // the old file, when its name is spelt otherwise: removed once replaced
};

// A work file built in steps (written, read back, added to) under a temporary name of its own
// beside the file it becomes (a NewVersion): the old file stays as it was until putInPlace puts
// the new version in its place in one step. A draft not put in place is removed when it goes, when the files
// are closed quietly after a failure, when the next program starts, and by an ending signal, so
// a failure on the way never leaves a work file that is neither the old one nor the new one.
// Errors name the file, never the temporary one.
class WorkFileDraft {
 public:
  enum class Start { kEmpty, kAsTheFile };
  // What a folder that refuses the draft (EACCES, EROFS, EPERM: a read-only folder or disk)
  // means: an Error, or a draft kept in an unnamed file that no folder holds. Such a draft is
  // read and appended to as any other, one opened file at a time (they share one position), and
  // goes with the draft; putInPlace and takeOver report the folder's refusal.
  enum class WhereRefused { kFail, kKeepUnnamed };
  // Creates the draft, empty or holding the old file's bytes (none when it is missing), as a
  // step; throws Error.
  WorkFileDraft(Files& files, std::string_view name, Start start = Start::kEmpty,
                WhereRefused refused = WhereRefused::kFail);
  WorkFileDraft(const WorkFileDraft&) = delete;
  WorkFileDraft& operator=(const WorkFileDraft&) = delete;
  ~WorkFileDraft();

  LineWriter openForAppending();
  LineReader openForReading();
  // The draft takes the contents of other, which is gone afterwards (one rename).
  void takeOver(WorkFileDraft& other);
  // Writes the draft to the disk and renames it over the file, keeping the spelling of the old
  // file's name, then writes the folder to the disk (NotDurable when that fails).
  void putInPlace();
  // Removes the draft; the old file stays.
  void drop() noexcept;

 private:
  int openTemporary(unsigned flags, std::string_view operation);

  Files& files_;
  std::string name_;
  NewVersion version_;  // holds nothing once put in place or dropped
  int unnamed_ = -1;  // the unnamed file the draft is kept in where the folder refused it
  int refused_ = 0;   // how the folder refused it
};

// The files of the data folder. They must be plain files: a named pipe, a device or a folder at
// a name is an Error at once, never a wait. catalog.dat, catalog.bak and setup.dat, the user's
// own, may be links to files elsewhere; the files the suite makes for itself are never followed
// through a link (a link at such a name is removed when the file is made, and refused when it is
// read).
class Files {
 public:
  explicit Files(FileSystem& fileSystem) : fs_(fileSystem) {}
  Files(const Files&) = delete;
  Files& operator=(const Files&) = delete;

  // The name as it stands in the working directory: the file itself, or the one whose name
  // differs only in case, or (for a file that does not exist) the name in lower case.
  std::string resolve(std::string_view name) const;
  bool exists(std::string_view name) const;

  // Creates the file, empty, when it is missing; an existing plain file is left alone and
  // nothing is opened for writing, so a read-only catalogue or folder still reads.
  void ensureFileExists(std::string_view name);
  LineReader openForReading(std::string_view name);
  // A new version of one of the suite's own files, empty, under the suite's spelling of the name;
  // it takes the old one's place, whatever that one's spelling, when committed. A link at the
  // name is replaced, never followed. Its permissions are the mode given, else 0666 less the
  // umask.
  ReplacementFile startAfresh(std::string_view name, std::optional<unsigned> mode = std::nullopt);
  void deleteFile(std::string_view name);
  // A new version of the file, replacing the old one (or, for a link of the user's, the file it
  // leads to) only when committed, with the old one's permissions.
  ReplacementFile startReplacement(std::string_view name);
  // The permission bits of the file at the name (through a link); std::nullopt when it is
  // missing, is no plain file or cannot be looked at.
  std::optional<unsigned> permissionsOf(std::string_view name) const;
  // The size of the file at the name, as it stands in the folder (through a link); std::nullopt
  // when it is missing, is no plain file or cannot be looked at.
  std::optional<std::int64_t> sizeOf(std::string_view name) const;

  // From now on every change of the folder's files (a new version begun, a draft begun, a
  // deletion) throws ChangesRefused with these words, before the failure policy: a retry could
  // not help. Reading, and making a missing file empty, go on.
  void refuseChanges(std::string why) { refused_ = std::move(why); }
  bool changesRefused() const { return !refused_.empty(); }
  const std::string& whyChangesRefused() const { return refused_; }

  // Runs one step (opening, reading a block, writing, deleting) under the failure policy.
  template <class Step>
  auto attempt(Step&& step) -> decltype(step()) {
    return steps_.attempt(std::forward<Step>(step));
  }
  // The runner of the files' steps, which the printer channel shares.
  StepRunner& steps() { return steps_; }
  void setFailurePolicy(FailurePolicy* policy) { steps_.setFailurePolicy(policy); }
  // Called after every block read or written, so that a long pass can let the screen catch up.
  void setProgressHook(std::function<void()> hook) { progress_ = std::move(hook); }
  void progress() {
    if (progress_) progress_();
  }

  // Removes the temporary files that a run killed while replacing a file left behind: in the
  // data folder, and beside the files that the user's links lead to. Only names of the suite's
  // own pattern go. Call it where no other program of the suite works on the folder (under its
  // lock). Failures are ignored: a file that stays is no reason not to start.
  void removeStrayTemporaryFiles() noexcept;

  // Opens a resolved name of the folder for reading, by the rules above (for passes over a file
  // of their own); throws Error.
  int openPlainForReading(const std::string& path);
  FileSystem& fileSystem() { return fs_; }

  // Closes every open file; reports the first failure after closing them all. A new version not
  // committed is abandoned: nothing is put in place by closing.
  void closeAll();
  // Closes every open file, ignoring failures, and abandons the new versions begun and the
  // drafts (for the way out after a failure).
  void closeAllQuietly() noexcept;
  // Removes the drafts not put in place (before another program starts).
  void dropDrafts() noexcept;

 private:
  friend class OpenFile;
  friend class LineWriter;
  friend class ReplacementFile;
  friend class WorkFileDraft;
  enum class Standing { kMissing, kPlainFile, kOwnLink };
  // What stands at the name; throws Error for anything but a plain file, a missing one or a link
  // at one of the suite's own names (the user's links are followed).
  Standing standing(const std::string& path, std::string_view operation) const;
  int openPlain(const std::string& path, unsigned flags, std::string_view operation);
  // A new version whose failures are Errors naming the file the user knows.
  NewVersion newVersionOf(const std::string& name);
  // Throws ChangesRefused when changes are refused.
  void checkChangesAllowed() const;

  FileSystem& fs_;
  std::vector<OpenFile*> open_;
  std::vector<WorkFileDraft*> drafts_;
  StepRunner steps_;
  std::function<void()> progress_;
  std::string refused_;
};

}  // namespace kiv
