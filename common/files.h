// The text files of the suite: code page 437 lines ended by CR LF, in the working directory,
// names matched without regard to case. Every operation throws Error on failure, naming the file.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "error.h"
#include "line_splitter.h"

namespace kiv {

class Files;

// What a failing step of a file or device means. Unarmed (no policy) the Error ends the module;
// a printing module arms the printer-error prompt, which returns to have the step retried or
// leaves the program.
class FailurePolicy {
 public:
  virtual ~FailurePolicy() = default;
  // Returns to retry the step that failed; throws to give up.
  virtual void stepFailed(const Error& error) = 0;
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

// A file written under a temporary name in the same folder and put in the place of the old one
// by one rename once it is complete: a failure on the way (a full disk) leaves the old file as it
// was. Closing it without commit() abandons the new contents and removes the temporary file.
class ReplacementFile final : public OutputFile {
 public:
  ReplacementFile(Files& files, std::string name, std::string temporaryName, int fd);
  ~ReplacementFile() override;
  // Flushes, syncs and closes the new file and renames it over the old one; throws Error (and
  // removes the temporary file) when any of that fails.
  void commit();
  void close() override;

 private:
  void abandon() noexcept;

  std::string temporaryName_;
};

class Files {
 public:
  Files() = default;
  Files(const Files&) = delete;
  Files& operator=(const Files&) = delete;

  // The name as it stands in the working directory: the file itself, or the one whose name
  // differs only in case, or (for a file that does not exist) the name in lower case.
  std::string resolve(std::string_view name) const;
  bool exists(std::string_view name) const;

  // Opens the file for appending and closes it at once: afterwards it exists, unchanged if it
  // existed, empty if not.
  void ensureFileExists(std::string_view name);
  LineReader openForReading(std::string_view name);
  LineWriter openForAppending(std::string_view name);
  // A new, empty file open for writing.
  LineWriter startAfresh(std::string_view name);
  void deleteFile(std::string_view name);
  // The file of the new name is replaced by the old file in one step.
  void renameFile(std::string_view oldName, std::string_view newName);
  // A new version of the file, replacing the old one only when committed.
  ReplacementFile startReplacement(std::string_view name);

  // Runs one step (opening, reading a block, writing, deleting): a failure goes to the failure
  // policy, which retries the step or gives up.
  template <class Step>
  auto attempt(Step&& step) -> decltype(step()) {
    for (;;) {
      try {
        return step();
      } catch (const Error& error) {
        if (policy_ == nullptr) throw;
        policy_->stepFailed(error);
      }
    }
  }
  void setFailurePolicy(FailurePolicy* policy) { policy_ = policy; }
  // Called after every block read or written, so that a long pass can let the screen catch up.
  void setProgressHook(std::function<void()> hook) { progress_ = std::move(hook); }
  void progress() {
    if (progress_) progress_();
  }

  // Closes every open file; reports the first failure after closing them all.
  void closeAll();
  // Closes every open file, ignoring failures (for the way out after a fatal error).
  void closeAllQuietly() noexcept;

 private:
  friend class OpenFile;
  std::vector<OpenFile*> open_;
  FailurePolicy* policy_ = nullptr;
  std::function<void()> progress_;
};

}  // namespace kiv
