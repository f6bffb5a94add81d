// The text files of the suite: code page 437 lines ended by CR LF, in the working directory,
// names matched without regard to case. Every operation throws Error on failure, naming the file.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "error.h"
#include "file_system.h"
#include "line_splitter.h"
#include "steps.h"

namespace kiv {

class Files;
class WorkFileDraft;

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

 private:
  bool fill();
  // Reads blocks until a line is whole or the file ends.
  bool readOn(std::string_view& line);

  std::vector<char> buffer_;
  LineSplitter splitter_;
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
  // A new version of a file, written under the temporary name (held for the signal handlers in
  // the slot) and put in the place of target once complete.
  OutputFile(Files& files, std::string name, std::string temporaryName, int slot, int fd);
  ~OutputFile() override = default;
  // Renames the closed new version over target, as a step; throws Error naming the file.
  void putNewVersionInPlace(const std::string& target);
  // Drops what is buffered, closes the descriptor and removes the new version, if any.
  void abandonNewVersion() noexcept;

  std::string pending_;
  std::string temporaryName_;  // empty when the file itself is written
  int slot_ = -1;              // where a signal handler finds the temporary name; -1 for none
};

// Appends to a file; closing it writes what is left and checks the close. A writer begun by
// Files::startAfresh writes a new version under a temporary name instead, which closing puts in
// the file's place by one rename; until then, and when anything on the way fails or the files
// are closed quietly after a failure, the old file stays as it was.
class LineWriter final : public OutputFile {
 public:
  LineWriter(Files& files, std::string name, int fd);
  LineWriter(Files& files, std::string name, std::string temporaryName, int slot, int fd, std::string oldSpelling);
  ~LineWriter() override;
  void close() override;

 private:
  std::string oldSpelling_;  // the old file, when its name is spelt otherwise: removed once replaced
};

// A file written under a temporary name in the same folder and put in the place of the old one
// by one rename once it is complete: a failure on the way (a full disk) leaves the old file as it
// was. Closing it without commit() abandons the new contents and removes the temporary file, and
// so does an ending signal (removeTemporaryFilesInProgress). A link of the user's at the name
// stays: the file it leads to is replaced, beside itself. Errors name the file, never the
// temporary one.
class ReplacementFile final : public OutputFile {
 public:
  ReplacementFile(Files& files, std::string name, std::string target, std::string temporaryName, int slot, int fd);
  ~ReplacementFile() override;
  // Flushes, syncs and closes the new file and renames it over the old one; throws Error (and
  // removes the temporary file) when any of that fails.
  void commit();
  void close() override;

 private:
  std::string target_;  // the file replaced: the name itself, or where the user's link leads
};

// A work file built in steps (written, read back, added to) under a temporary name of its own
// beside the file it becomes: the old file stays as it was until putInPlace renames the new
// version over it in one step. A draft not put in place is removed when it goes, when the files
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
  // Renames the draft over the file, keeping the spelling of the old file's name.
  void putInPlace();
  // Removes the draft; the old file stays.
  void drop() noexcept;

 private:
  int openTemporary(int flags, std::string_view operation);

  Files& files_;
  std::string name_;
  std::string temporaryName_;  // empty once put in place or dropped
  int slot_ = -1;
  int unnamed_ = -1;  // the unnamed file the draft is kept in where the folder refused it
  int refused_ = 0;   // how the folder refused it
};

// Removes the temporary files of the replacements in progress. Async-signal-safe: for the
// handlers of the signals that end a program.
void removeTemporaryFilesInProgress() noexcept;

// The files of the data folder. They must be plain files: a named pipe, a device or a folder at
// a name is an Error at once, never a wait. catalog.dat, catalog.bak and setup.dat, the user's
// own, may be links to files elsewhere; the files the suite makes for itself are never followed
// through a link (a link at such a name is removed when the file is made, and refused when it is
// read).
class Files {
 public:
  explicit Files(FileSystem& fileSystem = processFileSystem()) : fs_(fileSystem) {}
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
  LineWriter openForAppending(std::string_view name);
  // A new version of the file, empty, open for writing; it takes the old one's place when
  // closed (see LineWriter).
  LineWriter startAfresh(std::string_view name);
  void deleteFile(std::string_view name);
  // The file of the new name is replaced by the old file in one step.
  void renameFile(std::string_view oldName, std::string_view newName);
  // A new version of the file, replacing the old one only when committed.
  ReplacementFile startReplacement(std::string_view name);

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
  // Removes a temporary file, trying once more when that fails.
  void removeTemporary(const std::string& path) noexcept;
  FileSystem& fileSystem() { return fs_; }

  // Closes every open file; reports the first failure after closing them all.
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
  int openPlain(const std::string& path, int flags, std::string_view operation);
  // Creates the temporary file of a new version of target (path is the name the user knows);
  // its name goes where the signal handlers find it. With refused given, a folder that refuses
  // the file (EACCES, EROFS, EPERM) is no Error: its errno goes there, and -1 is returned.
  int createTemporary(const std::string& path, const std::string& target, mode_t mode, std::string& temporary,
                      int& slot, int* refused = nullptr);
  // Writes the file at path, written through descriptors already closed, to the disk before a
  // rename puts it in place; throws Error naming the file the user knows.
  void syncClosedFile(const std::string& path, const std::string& name);
  // Writes the folder that holds path to the disk after a rename in it, so that the new name
  // outlives a power cut.
  void syncFolderOf(const std::string& path) noexcept;

  FileSystem& fs_;
  std::vector<OpenFile*> open_;
  std::vector<WorkFileDraft*> drafts_;
  StepRunner steps_;
  bool abandoning_ = false;  // closing quietly: new versions begun are abandoned
  std::function<void()> progress_;
};

}  // namespace kiv
