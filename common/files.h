// The text files of the suite: code page 437 lines ended by CR LF, in the working directory,
// names matched without regard to case. Every operation throws Error on failure, naming the file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kiv {

class Files;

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

  Files& files_;
  std::string name_;
  int fd_;
};

// Reads a file from its first line to its last, in large blocks. A line ends at a line feed; a
// carriage return right before it is not part of the line. A line feed alone also ends a line
// (files edited on this machine), and a last line without its end is read all the same. A
// character 26 as the very last byte of the file is an old editor's end mark, not text.
class LineReader final : public OpenFile {
 public:
  LineReader(Files& files, std::string name, int fd);
  ~LineReader() override;
  // The next line, valid until the following call; false at the end of the file.
  bool next(std::string_view& line);
  void close() override;

 private:
  bool fill();

  std::vector<char> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool atEnd_ = false;
  std::string carry_;  // a line that crosses the border of two blocks
};

// Appends lines, each followed by CR LF. Output is buffered; every write and the close are
// checked, so a full disk is an Error, never a silent loss.
class LineWriter final : public OpenFile {
 public:
  LineWriter(Files& files, std::string name, int fd);
  ~LineWriter() override;
  void writeLine(std::string_view line);
  // Raw bytes, no line end added.
  void write(std::string_view bytes);
  void flush();
  void close() override;

 private:
  std::string pending_;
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

  // Closes every open file; reports the first failure after closing them all.
  void closeAll();
  // Closes every open file, ignoring failures (for the way out after a fatal error).
  void closeAllQuietly() noexcept;

 private:
  friend class OpenFile;
  std::vector<OpenFile*> open_;
};

}  // namespace kiv
