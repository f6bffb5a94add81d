// The one place where the bytes of a text file become its lines; LineReader and LineScan read
// through it. A line ends at a line feed, and a carriage return right before it is not part of
// the line (a line feed alone ends a line too: files edited on this machine); a carriage return
// anywhere else is text. A last line without its end counts all the same, and a character 26 as
// the very last byte of the file is an old editor's end mark, not text. A line longer than the
// limit is an Error naming the file and the line, so that a file that is not a catalogue (or one
// line of hundreds of megabytes) is refused instead of filling the memory.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace kiv {

// The longest line any file of the suite may hold, its line end not counted. The records are 98
// characters; the limit only keeps a stray file from taking all the memory.
inline constexpr std::size_t kLongestLine = 1024 * 1024;

class LineSplitter {
 public:
  // fileName names the file in errors; it must outlive the splitter.
  explicit LineSplitter(std::string_view fileName, std::size_t longestLine = kLongestLine)
      : fileName_(fileName), longest_(longestLine) {}
  LineSplitter(const LineSplitter&) = delete;
  LineSplitter& operator=(const LineSplitter&) = delete;

  // The next line, valid until the following call. false when the splitter needs the next block
  // of the file (give it with take(), then ask again) or when the file has ended (atEnd()).
  // Throws Error when the line is longer than the limit: "<file>: cannot read line <n>: ...".
  bool next(std::string_view& line) {
    if (!carrying_ && next_ != end_) {
      if (const void* found = std::memchr(next_, '\n', static_cast<std::size_t>(end_ - next_))) {
        const char* const newline = static_cast<const char*>(found);
        std::string_view piece(next_, static_cast<std::size_t>(newline - next_));
        next_ = newline + 1;
        return handOut(piece, line);
      }
    }
    return nextSlowly(line);
  }
  // Hands every line that lies whole in the rest of the block to visit, as next() would hand them
  // one by one, but in one loop compiled into the caller's: the passes of LineScan look at every
  // line of a file thousands of times. Returns false as soon as visit returns false; throws as
  // next() does. The line that goes on in the next block is left to next(); lineEnd() is not kept
  // up by this loop.
  template <class Visit>
  bool eachWholeLine(Visit&& visit);
  // The next block of the file, which must stay as it is until the splitter asks for another;
  // an empty block is the end of the file.
  void take(const char* data, std::size_t size);
  bool atEnd() const { return atEnd_; }
  // How the line last handed out ended in the file: "\r\n", "\n", or "" for a last line
  // without its end.
  std::string_view lineEnd() const { return lineEnd_; }
  // Forgets every block and starts again at line 1 (a new pass over the file).
  void restart();

 private:
  bool handOut(std::string_view piece, std::string_view& line) {
    lineEnd_ = "\n";
    if (!piece.empty() && piece.back() == '\r') {
      piece.remove_suffix(1);
      lineEnd_ = "\r\n";
    }
    if (piece.size() > longest_) throwTooLong();
    ++lines_;
    line = piece;
    return true;
  }
  bool nextSlowly(std::string_view& line);
  // Adds the bytes to the line that crosses the border of two blocks, unless that makes it
  // longer than any line may be (one byte more allowed: the carriage return or end mark that
  // may yet leave it).
  void carry(const char* from, const char* to);
  [[noreturn]] void throwTooLong() const;

  std::string_view fileName_;
  std::size_t longest_;
  const char* next_ = nullptr;  // the rest of the block taken last
  const char* end_ = nullptr;
  bool carrying_ = false;  // carry_ holds the start of a line begun in an earlier block
  bool endTaken_ = false;  // take() was given the empty block of the end of the file
  bool atEnd_ = false;     // and the last line has been handed out
  std::string carry_;
  std::string_view lineEnd_;
  long long lines_ = 0;  // lines handed out
};

template <class Visit>
bool LineSplitter::eachWholeLine(Visit&& visit) {
  if (carrying_ || next_ == end_) return true;
  // The loop works on copies, which the compiler keeps in registers across the visits; they go
  // back into the splitter however the loop ends, an exception from visit included.
  const char* from = next_;
  long long lines = lines_;
  struct WriteBack {
    LineSplitter& splitter;
    const char*& from;
    long long& lines;
    ~WriteBack() {
      splitter.next_ = from;
      splitter.lines_ = lines;
    }
  } writeBack{*this, from, lines};
  const char* const end = end_;
  const std::size_t longest = longest_;
  while (const void* found = std::memchr(from, '\n', static_cast<std::size_t>(end - from))) {
    const char* const newline = static_cast<const char*>(found);
    std::string_view piece(from, static_cast<std::size_t>(newline - from));
    if (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
    if (piece.size() > longest) {
      lines_ = lines;
      throwTooLong();
    }
    from = newline + 1;
    ++lines;
    if (!visit(piece)) return false;
  }
  return true;
}

}  // namespace kiv
