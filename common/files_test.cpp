#include "files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "error.h"
#include "fakes.h"
#include "fault_injecting_file_system.h"
#include "harness.h"
#include "scratch_directory.h"
#include "system_file_system.h"

namespace kiv {
namespace {

using testing::appendingWriter;
using testing::namesInFolder;
using testing::ScratchDirectory;

// The lines the reader has left.
std::vector<std::string> linesOf(LineReader& reader) {
  std::vector<std::string> lines;
  std::string_view line;
  while (reader.next(line)) lines.emplace_back(line);
  return lines;
}

std::vector<std::string> readLines(Files& files, const std::string& name) {
  LineReader reader = files.openForReading(name);
  return linesOf(reader);
}

TEST(LineReader, ReadsEveryLineEndForm) {
  using Lines = std::vector<std::string>;
  const struct {
    const char* label;
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"CR LF", "ACME\r\nBOLT\r\n", {"ACME", "BOLT"}},
      {"last line without its end", "ACME\r\nBOLT", {"ACME", "BOLT"}},
      {"line feed alone", "ACME\nBOLT\n", {"ACME", "BOLT"}},
      {"empty lines count", "\r\nA\r\n\r\n", {"", "A", ""}},
      {"empty file", "", {}},
      {"one empty line", "\r\n", {""}},
      {"blanks kept", "  A  \r\n", {"  A  "}},
      {"carriage return inside a line", "A\rB\r\n", {"A\rB"}},
      {"end mark after the last line", "A\r\n\x1a", {"A"}},
      {"end mark ending an unterminated line", "A\x1a", {"A"}},
      {"character 26 inside is text", "A\x1a" "B\r\n", {"A\x1a" "B"}},
      {"code page 437 bytes", "\xc9\xcd\xbb\r\n", {"\xc9\xcd\xbb"}},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir;
    dir.write("f.dat", c.bytes);
    Files files(systemFileSystem());
    EXPECT_EQ(readLines(files, "f.dat"), c.lines) << c.label;
  }
}

TEST(LineReader, TellsHowEachLineEnded) {
  ScratchDirectory dir;
  dir.write("f.dat", "A\r\nB\nC");
  Files files(systemFileSystem());
  LineReader reader = files.openForReading("f.dat");
  std::string copy;
  std::string_view line;
  while (reader.next(line)) copy += std::string(line) + std::string(reader.lineEnd());
  EXPECT_EQ(copy, "A\r\nB\nC");
}

TEST(LineReader, LinesCrossingBlockBordersArriveWhole) {
  ScratchDirectory dir;
  // The reader takes 64 KiB blocks: the first line end is split across the first border (CR
  // its last byte, LF the next block's first); a 70,000-character line spans a whole block.
  std::vector<std::string> expected = {std::string(65535, 'A'), "B", std::string(70000, 'C')};
  for (int i = 0; i < 3000; ++i) expected.push_back(std::string(static_cast<std::size_t>(i % 98), 'D'));
  expected.push_back("LAST");
  std::string bytes;
  for (const std::string& line : expected) bytes += line + "\r\n";
  bytes.resize(bytes.size() - 2);  // the last line has no line end
  dir.write("big.dat", bytes);
  Files files(systemFileSystem());
  EXPECT_EQ(readLines(files, "big.dat"), expected);
}

TEST(Files, EnsureFileExistsCreatesEmptyOrLeavesAlone) {
  ScratchDirectory dir;
  Files files(systemFileSystem());
  files.ensureFileExists("new.dat");
  EXPECT_EQ(dir.read("new.dat"), "");
  dir.write("old.dat", "KEEP\r\n");
  files.ensureFileExists("old.dat");
  EXPECT_EQ(dir.read("old.dat"), "KEEP\r\n");
}

TEST(Files, NamesMatchWithoutRegardToCase) {
  ScratchDirectory dir;
  Files files(systemFileSystem());
  dir.write("catalog.dat", "ACME\r\n");
  EXPECT_EQ(readLines(files, "CATALOG.DAT"), std::vector<std::string>{"ACME"});
  files.ensureFileExists("CATALOG.DAT");
  EXPECT_FALSE(dir.exists("CATALOG.DAT"));
  // A file that does not exist is created under the lower-case name.
  files.ensureFileExists("SETUP.DAT");
  EXPECT_TRUE(dir.exists("setup.dat"));
  EXPECT_FALSE(dir.exists("SETUP.DAT"));
}

TEST(Files, StartAfreshAndAppendWriteLinesWithCrLf) {
  ScratchDirectory dir;
  Files files(systemFileSystem());
  dir.write("output.prn", "OLD REPORT\r\n");
  {
    ReplacementFile out = files.startAfresh("output.prn");
    out.writeLine("FIRST");
    out.writeLine("");
    out.commit();
  }
  LineWriter more = appendingWriter(files, "output.prn");
  more.writeLine("LAST");
  files.closeAll();
  EXPECT_EQ(dir.read("output.prn"), "FIRST\r\n\r\nLAST\r\n");
}

TEST(Files, CloseAllFlushesEveryOpenFile) {
  ScratchDirectory dir;
  Files files(systemFileSystem());
  LineWriter a = appendingWriter(files, "a.d");
  LineWriter b = appendingWriter(files, "b.d");
  a.writeLine("ACME");
  b.writeLine("BOLT");
  EXPECT_EQ(dir.read("a.d"), "");  // still buffered
  files.closeAll();
  EXPECT_FALSE(a.isOpen());
  EXPECT_EQ(dir.read("a.d"), "ACME\r\n");
  EXPECT_EQ(dir.read("b.d"), "BOLT\r\n");
}

TEST(Files, FailuresAreErrorsNamingTheFile) {
  ScratchDirectory dir;
  Files files(systemFileSystem());
  ASSERT_EQ(::mkdir("catalog.dat", 0777), 0);
  try {
    files.ensureFileExists("catalog.dat");
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "catalog.dat: cannot open: it is a folder, not a plain file");
  }
  // A full disk (every operation after the open fails): every byte that cannot be written is
  // reported, at the latest on close.
  FaultInjectingFileSystem fullDisk(systemFileSystem(), 2, ENOSPC, {}, true);
  Files onFullDisk(fullDisk);
  LineWriter out = appendingWriter(onFullDisk, "full.dat");
  out.writeLine("LOST?");
  EXPECT_THROW(out.close(), Error);
  EXPECT_FALSE(out.isOpen());
  EXPECT_THROW(files.deleteFile("missing.dat"), Error);
}

}  // namespace
}  // namespace kiv

namespace kiv {
namespace {

TEST(ReplacementFile, CommitPutsTheNewFileInPlaceAndAbandonKeepsTheOld) {
  ScratchDirectory dir;
  Files files(systemFileSystem());
  dir.write("catalog.bak", "OLD\r\n");
  {
    ReplacementFile fresh = files.startReplacement("catalog.bak");
    fresh.writeLine("NEW");
    EXPECT_EQ(dir.read("catalog.bak"), "OLD\r\n");
    fresh.commit();
  }
  EXPECT_EQ(dir.read("catalog.bak"), "NEW\r\n");
  {
    ReplacementFile abandoned = files.startReplacement("catalog.bak");
    abandoned.writeLine("HALF");
    files.closeAll();  // a module that ends without committing
  }
  EXPECT_EQ(dir.read("catalog.bak"), "NEW\r\n");
  EXPECT_EQ(namesInFolder(dir.path()).size(), 1u) << "a temporary file was left behind";
}

}  // namespace
}  // namespace kiv

namespace kiv {
namespace {

TEST(ReplacementFile, EachFailedStepNamesTheFileAndLeavesTheOldOneAndNoTemporaryFile) {
  // The operations of a replacement of catalog.bak, in order. The lock of the temporary file is
  // only a guard against another suite's clean-up: without it the replacement goes on. The sync of
  // the folder comes once the new file is in place: it stays, and the failure says so.
  constexpr const char* kNotDurable =
      "catalog.bak: the new file is in place but could not be made durable: Input/output error";
  const struct {
    long failAt;
    const char* message;  // null: no failure
    const char* after;
  } cases[] = {
      {1, "catalog.bak: cannot save its new version: Input/output error", "OLD\r\n"},  // create the new file
      {2, nullptr, "NEW\r\n"},  // a descriptor of it to hold its lock
      {3, nullptr, "NEW\r\n"},  // its lock
      {4, "catalog.bak: cannot save its new version: Input/output error", "OLD\r\n"},  // the old one's mode
      {5, "catalog.bak: cannot write: Input/output error", "OLD\r\n"},                 // write
      {6, "catalog.bak: cannot write to the disk: Input/output error", "OLD\r\n"},     // sync
      {7, "catalog.bak: cannot close: Input/output error", "OLD\r\n"},                 // close
      {8, "catalog.bak: cannot put its new version in place: Input/output error", "OLD\r\n"},  // rename
      {9, nullptr, "NEW\r\n"},       // close the lock's descriptor
      {10, kNotDurable, "NEW\r\n"},  // open the folder
      {11, kNotDurable, "NEW\r\n"},  // sync the folder
  };
  for (const auto& c : cases) {
    ScratchDirectory dir;
    dir.write("catalog.bak", "OLD\r\n");
    FaultInjectingFileSystem faulty(systemFileSystem(), c.failAt, EIO);
    Files files(faulty);
    try {
      ReplacementFile fresh = files.startReplacement("catalog.bak");
      fresh.writeLine("NEW");
      fresh.commit();
      if (c.message != nullptr) ADD_FAILURE() << c.failAt << ": no error";
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), c.message != nullptr ? c.message : "no error") << c.failAt;
    }
    EXPECT_EQ(dir.read("catalog.bak"), c.after) << c.failAt;
    EXPECT_EQ(namesInFolder(dir.path()), std::vector<std::string>{"catalog.bak"}) << c.failAt;
  }
}

TEST(Files, TheStartUpCleanUpRemovesOnlyTheSuitesTemporaryFiles) {
  ScratchDirectory dir;
  ScratchDirectory elsewhere(false);
  for (const char* name : {"catalog.dat~kiv-Ab12Cd", "setup.dat~kiv-000000", "catalog.dat~kiv-abc",
                           "catalog.dat~kiv-abcdefg", "notes.txt", "~kiv-abcdef", "catalog.dat~kiv-ab.def"}) {
    dir.write(name, "");
  }
  ::mkdir("folder~kiv-abcdef", 0777);
  // Beside a file the user's link leads to, only that file's temporary files go.
  elsewhere.write("real.dat", "");
  elsewhere.write("real.dat~kiv-xyz123", "");
  elsewhere.write("other.dat~kiv-xyz123", "");
  ASSERT_EQ(::symlink(elsewhere.file("real.dat").c_str(), "catalog.dat"), 0);
  // New versions that running writers hold (another suite beside the file the link leads to).
  elsewhere.write("real.dat~kiv-held01", "");
  dir.write("output.prn~kiv-held02", "");
  std::vector<int> writers;
  for (const std::string& held : {elsewhere.file("real.dat~kiv-held01"), dir.file("output.prn~kiv-held02")}) {
    writers.push_back(::open(held.c_str(), O_RDWR | O_CLOEXEC));
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(writers.back(), F_OFD_SETLK, &lock), 0);
  }
  Files files(systemFileSystem());
  files.removeStrayTemporaryFiles();
  for (const int fd : writers) ::close(fd);
  EXPECT_EQ(namesInFolder(dir.path()),
            (std::vector<std::string>{"catalog.dat", "catalog.dat~kiv-ab.def", "catalog.dat~kiv-abc",
                                      "catalog.dat~kiv-abcdefg", "folder~kiv-abcdef", "notes.txt",
                                      "output.prn~kiv-held02", "~kiv-abcdef"}));
  EXPECT_EQ(namesInFolder(elsewhere.path()),
            (std::vector<std::string>{"other.dat~kiv-xyz123", "real.dat", "real.dat~kiv-held01"}));
}

}  // namespace
}  // namespace kiv

namespace kiv {
namespace {

TEST(Files, AFileStartedAfreshTakesTheOldOnesPlaceOnlyWhenCommitted) {
  // Each of its operations failed in turn (create, mode, write, sync, close): the old file stays.
  for (const long failAt : {1, 4, 5, 6, 7}) {
    ScratchDirectory dir;
    dir.write("output.prn", "OLD REPORT\r\n");
    FaultInjectingFileSystem faulty(systemFileSystem(), failAt, EIO);
    Files files(faulty);
    EXPECT_THROW(
        {
          ReplacementFile report = files.startAfresh("output.prn");
          report.writeLine("NEW REPORT");
          report.commit();
        },
        Error)
        << failAt;
    EXPECT_EQ(dir.read("output.prn"), "OLD REPORT\r\n") << failAt;
    EXPECT_EQ(namesInFolder(dir.path()), std::vector<std::string>{"output.prn"}) << failAt;
  }
  // Closed quietly after a failure elsewhere, the new version is abandoned.
  ScratchDirectory dir;
  dir.write("OUTPUT.PRN", "OLD REPORT\r\n");
  Files files(systemFileSystem());
  {
    ReplacementFile report = files.startAfresh("output.prn");
    report.writeLine("HALF");
    files.closeAllQuietly();
  }
  EXPECT_EQ(namesInFolder(dir.path()), std::vector<std::string>{"OUTPUT.PRN"});
  // Nor does closing it, or closing every file, put anything in place.
  {
    ReplacementFile report = files.startAfresh("output.prn");
    report.writeLine("CLOSED");
    report.close();
    ReplacementFile other = files.startAfresh("output.prn");
    other.writeLine("CLOSED WITH THE REST");
    files.closeAll();
  }
  EXPECT_EQ(namesInFolder(dir.path()), std::vector<std::string>{"OUTPUT.PRN"});
  EXPECT_EQ(dir.read("OUTPUT.PRN"), "OLD REPORT\r\n");
  // Committed, it replaces the old file, whatever that one's spelling, under the suite's name.
  ReplacementFile report = files.startAfresh("output.prn");
  report.writeLine("NEW REPORT");
  EXPECT_EQ(dir.read("OUTPUT.PRN"), "OLD REPORT\r\n");
  report.commit();
  EXPECT_EQ(namesInFolder(dir.path()), std::vector<std::string>{"output.prn"});
  EXPECT_EQ(dir.read("output.prn"), "NEW REPORT\r\n");
}

TEST(WorkFileDraft, BuiltInStepsItTakesTheOldFilesPlaceOnlyWhenPutInPlace) {
  ScratchDirectory dir;
  // A last line without its end and an end mark: the draft begins as the file, byte for byte,
  // so what is added joins that line as it would in the file itself.
  dir.write("RECORDS.HLP", "OLD\r\nLAST\x1A");
  Files files(systemFileSystem());
  WorkFileDraft draft(files, "records.hlp", WorkFileDraft::Start::kAsTheFile);
  {
    LineWriter more = draft.openForAppending();
    more.writeLine("MORE");
    more.close();
  }
  LineReader back = draft.openForReading();
  const std::vector<std::string> lines = linesOf(back);
  back.close();
  EXPECT_EQ(lines, (std::vector<std::string>{"OLD", "LAST\x1AMORE"}));
  EXPECT_EQ(dir.read("RECORDS.HLP"), "OLD\r\nLAST\x1A");
  draft.putInPlace();
  EXPECT_EQ(namesInFolder(dir.path()), std::vector<std::string>{"RECORDS.HLP"});
  EXPECT_EQ(dir.read("RECORDS.HLP"), "OLD\r\nLAST\x1AMORE\r\n");
  // Missing, the file begins empty and comes in the suite's spelling.
  WorkFileDraft fresh(files, "a.d", WorkFileDraft::Start::kAsTheFile);
  fresh.putInPlace();
  EXPECT_EQ(dir.read("a.d"), "");
}

TEST(WorkFileDraft, OneNotPutInPlaceLeavesTheOldFileAndNoTemporaryFile) {
  // Each operation failed in turn (create, the lock of the temporary file, mode, the copy's open,
  // read and close, the draft's close, open, write and close, the rename, the folder's sync),
  // until one is past the last. Only the lock fails without a word (the draft goes on without
  // it), and only the folder's sync after the rename leaves the new file in place.
  long failAt = 1;
  for (bool reached = true; reached; ++failAt) {
    ScratchDirectory dir;
    dir.write("records.hlp", "OLD\r\n");
    FaultInjectingFileSystem faulty(systemFileSystem(), failAt, EIO);
    Files files(faulty);
    bool failed = false;
    bool inPlace = false;
    try {
      WorkFileDraft draft(files, "records.hlp", WorkFileDraft::Start::kAsTheFile);
      LineWriter more = draft.openForAppending();
      more.writeLine("NEW");
      more.close();
      draft.putInPlace();
    } catch (const Error& e) {
      failed = true;
      inPlace = dynamic_cast<const NotDurable*>(&e) != nullptr;
      EXPECT_NE(std::string(e.what()).find("records.hlp: "), std::string::npos) << failAt;
      EXPECT_EQ(std::string(e.what()).find("~kiv-"), std::string::npos) << failAt << e.what();
    }
    reached = faulty.operations() >= failAt;
    EXPECT_EQ(dir.read("records.hlp"), failed && !inPlace ? "OLD\r\n" : "OLD\r\nNEW\r\n") << failAt;
    EXPECT_EQ(namesInFolder(dir.path()), std::vector<std::string>{"records.hlp"}) << failAt;
  }
  EXPECT_GT(failAt, 8);
  // Left after a failure elsewhere, or before another program starts: removed, the old file kept.
  for (const bool quietly : {true, false}) {
    ScratchDirectory dir;
    dir.write("output.prn", "OLD\r\n");
    Files files(systemFileSystem());
    WorkFileDraft draft(files, "output.prn");
    LineWriter half = draft.openForAppending();
    half.writeLine("HALF");
    if (quietly) {
      files.closeAllQuietly();
    } else {
      files.closeAll();
      files.dropDrafts();
    }
    EXPECT_EQ(namesInFolder(dir.path()), std::vector<std::string>{"output.prn"}) << quietly;
    EXPECT_EQ(dir.read("output.prn"), "OLD\r\n") << quietly;
    EXPECT_THROW(draft.putInPlace(), Error) << quietly;
    EXPECT_EQ(dir.read("output.prn"), "OLD\r\n") << quietly;
  }
}

// The descriptors this process has open.
std::size_t openDescriptors() {
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {}));
}

TEST(WorkFileDraft, AFolderThatRefusesItKeepsTheDraftUnnamedAndNeverInPlace) {
  // The first operation is the creation of the draft in the folder.
  const struct {
    int error;
    bool unnamed;
    const char* message;
  } cases[] = {
      {EACCES, true, "records.hlp: cannot put its new version in place: Permission denied"},
      {EROFS, true, "records.hlp: cannot put its new version in place: Read-only file system"},
      {EPERM, true, "records.hlp: cannot put its new version in place: Operation not permitted"},
      {EIO, false, "records.hlp: cannot save its new version: Input/output error"},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir;
    dir.write("records.hlp", "OLD\r\nLAST");
    const std::size_t descriptors = openDescriptors();
    FaultInjectingFileSystem faulty(systemFileSystem(), 1, c.error);
    Files files(faulty);
    try {
      WorkFileDraft draft(files, "records.hlp", WorkFileDraft::Start::kAsTheFile,
                          WorkFileDraft::WhereRefused::kKeepUnnamed);
      EXPECT_TRUE(c.unnamed) << c.error;
      LineWriter more = draft.openForAppending();
      more.writeLine("MORE");
      more.close();
      // Read as often as needed, each time from the first line.
      for (int pass = 0; pass < 2; ++pass) {
        LineReader back = draft.openForReading();
        const std::vector<std::string> lines = linesOf(back);
        back.close();
        EXPECT_EQ(lines, (std::vector<std::string>{"OLD", "LASTMORE"})) << c.error << " " << pass;
      }
      draft.putInPlace();
      ADD_FAILURE() << c.error << ": put in place";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    EXPECT_EQ(namesInFolder(dir.path()), std::vector<std::string>{"records.hlp"}) << c.error;
    EXPECT_EQ(dir.read("records.hlp"), "OLD\r\nLAST") << c.error;
    EXPECT_EQ(openDescriptors(), descriptors) << c.error << ": the unnamed file stays open";
  }
  // Without being asked to, a draft the folder refuses is an Error.
  ScratchDirectory dir;
  FaultInjectingFileSystem faulty(systemFileSystem(), 1, EACCES);
  Files files(faulty);
  try {
    WorkFileDraft draft(files, "output.prn");
    ADD_FAILURE() << "made";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "output.prn: cannot save its new version: Permission denied");
  }
  EXPECT_TRUE(namesInFolder(dir.path()).empty());
}

TEST(WorkFileDraft, AnEndingSignalRemovesEveryDraftInProgressThoseOfAllTheLetterFilesIncluded) {
  // The first sort builds the 27 letter files as drafts at once; the signal handler removes every
  // one of them, not only the first few.
  ScratchDirectory dir;
  dir.write("a.d", "OLD\r\n");
  Files files(systemFileSystem());
  std::vector<std::unique_ptr<WorkFileDraft>> drafts;
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    drafts.push_back(std::make_unique<WorkFileDraft>(files, std::string(1, letter) + ".d"));
  }
  drafts.push_back(std::make_unique<WorkFileDraft>(files, "0.d"));
  ASSERT_EQ(namesInFolder(dir.path()).size(), 28u);
  removeTemporaryFilesInProgress(removeFileInSignalHandler);
  EXPECT_EQ(namesInFolder(dir.path()), std::vector<std::string>{"a.d"});
  EXPECT_EQ(dir.read("a.d"), "OLD\r\n");
}

}  // namespace
}  // namespace kiv
