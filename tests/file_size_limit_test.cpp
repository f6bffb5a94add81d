// A file-size limit (ulimit -f) in a real terminal: writing past it is an error the program shows
// like a full disk, the old files stay as they were, and the terminal is given back as it was. A
// printer file that reaches the limit, or fills its disk, inside a line keeps what it took and,
// once there is room again, gets the rest once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "catalogue_fixtures.h"
#include "harness.h"
#include "tmux_session.h"

namespace kiv::testing {
namespace {

// The program under a limit of 64 KiB; the shell notes the terminal before and after, and how
// the program ended.
std::string limitedShell(const ScratchDirectory& dir, const std::string& program) {
  return "trap : INT; cd '" + dir.path() + "' && stty -g > stty-before.txt && (ulimit -f 64; exec '" +
         binDirectory() + "/" + program + "'); status=$?; stty -g > stty-after.txt; echo $status > status.txt; sleep 600";
}

bool leftTemporaryFiles(const ScratchDirectory& dir) {
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    if (entry.path().filename().string().find("~kiv-") != std::string::npos) return true;
  }
  return false;
}

std::string largeCatalogue() {
  std::string catalogue;
  const std::string record = catalogueRecord("ACME ENGINEERING LTD", "VALVES, PUMPS");
  for (int i = 0; i < 1000; ++i) catalogue += record + "\r\n";  // about 100 KB
  return catalogue;
}

TEST(FileSizeLimit, TheBackupSaysTheFileIsTooLargeAndKeepsTheOldOne) {
  ScratchDirectory dir(false);
  const std::string catalogue = largeCatalogue();
  dir.write("catalog.dat", catalogue);
  dir.write("catalog.bak", "AN OLD BACKUP\r\n");
  TmuxSession tmux(limitedShell(dir, "kiv-f"));
  ASSERT_TRUE(waitForLines(dir.file("status.txt")));
  EXPECT_TRUE(tmux.waitForText("kiv-f: catalog.bak: cannot write: File too large")) << tmux.text();
  EXPECT_EQ(readWholeFile(dir.file("status.txt")), "1\n");
  EXPECT_EQ(dir.read("catalog.bak"), "AN OLD BACKUP\r\n");
  EXPECT_EQ(dir.read("catalog.dat"), catalogue);
  EXPECT_FALSE(leftTemporaryFiles(dir));
  EXPECT_EQ(readWholeFile(dir.file("stty-after.txt")), readWholeFile(dir.file("stty-before.txt")));
}

TEST(FileSizeLimit, TheEditorShowsTheFailedSaveAndTheMenuGoesOn) {
  ScratchDirectory dir(false);
  const std::string catalogue = largeCatalogue();
  dir.write("catalog.dat", catalogue);
  TmuxSession tmux(limitedShell(dir, "catalog"));
  ASSERT_TRUE(tmux.waitForText("PRESS THE KEY OF A MENU ENTRY"));
  tmux.type("ANEW\rT\rP\r1\r2000\r");
  ASSERT_TRUE(tmux.waitForText("THE CATALOGUE COULD NOT BE SAVED AND IS UNCHANGED")) << tmux.text();
  EXPECT_TRUE(tmux.waitForText("catalog.dat: cannot write: File too large")) << tmux.text();
  tmux.type("k");
  ASSERT_TRUE(waitUntil([&] { return tmux.showsTheMainMenu(); })) << tmux.text();
  EXPECT_EQ(tmux.text().find("COULD NOT BE SAVED"), std::string::npos) << tmux.text();
  tmux.sendKeys("C-c");
  ASSERT_TRUE(waitForLines(dir.file("status.txt")));
  EXPECT_EQ(readWholeFile(dir.file("status.txt")), "130\n");
  EXPECT_EQ(dir.read("catalog.dat"), catalogue);
  EXPECT_FALSE(leftTemporaryFiles(dir));
  EXPECT_EQ(readWholeFile(dir.file("stty-after.txt")), readWholeFile(dir.file("stty-before.txt")));
}

// Where a printer stream may be cut inside a line: ten characters into the first line of at least
// twenty that begins past the middle.
std::size_t insideALine(const std::string& stream) {
  for (std::size_t start = stream.find('\n', stream.size() / 2) + 1; start < stream.size();) {
    const std::size_t end = stream.find('\r', start);
    if (end == std::string::npos) break;
    if (end - start >= 20) return start + 10;
    start = end + 2;
  }
  return std::string::npos;
}

// A printing module, the files it starts from and the keys up to its printing.
struct PrintingModule {
  const char* program;
  std::function<void(const ScratchDirectory&)> make;
  std::string keys;
  int prompt;  // the key wait of the printer-error prompt when printing fails
};

std::vector<PrintingModule> printingModules() {
  std::string records;
  for (int i = 1; i <= 30; ++i) records += distinctRecord("MAKER " + std::to_string(i)) + "\r\n";
  std::string typesList;
  for (int i = 1; i <= 60; ++i) typesList += helpLine("PRODUCT TYPE " + std::to_string(i));
  std::string report;
  for (int i = 1; i <= 400; ++i) report += padded("LINE " + std::to_string(i) + " OF THE REPORT", 250) + "\r\n";
  return {
      {"kiv-c",
       [report](const ScratchDirectory& dir) {
         saveScreen(dir, reportTitleBoxScreen(padded("  PRINT MANUFACTURER'S CATALOGUES IN DATE ORDER", 49)));
         dir.write("output.prn", report);
       },
       "", 1},
      // The empty text finds every record; a key for each, then the answer.
      {"kiv-g", [records](const ScratchDirectory& dir) { dir.write("catalog.dat", records); },
       "\r" + std::string(30, 'k') + "Y", 33},
      {"kiv-j",
       [typesList](const ScratchDirectory& dir) {
         saveScreen(dir, helpBuilderScreen(10));
         dir.write("records.hlp", typesList);
       },
       "\x1by", 3},
  };
}

void prepare(const ScratchDirectory& dir, const PrintingModule& module) {
  writeStub(dir, "catalog");
  dir.write("setup.dat", "LPT1Y\r\n");
  module.make(dir);
}

// What the module sends to a printer file that takes everything.
std::string wholePrintout(const PrintingModule& module) {
  ScratchDirectory clean(false);
  prepare(clean, module);
  const RunResult run = runProgram(clean, module.program,
                                   {.keys = module.keys, .environment = {{"KIV_LPT1", clean.file("printer.txt")}}});
  EXPECT_EQ(run.exitStatus, 0) << module.program << ": " << run.standardError;
  const std::string stream = clean.exists("printer.txt") ? clean.read("printer.txt") : "";
  EXPECT_TRUE(stream.ends_with("\f\r\n")) << module.program;
  return stream;
}

// Prints with the module onto the printer file, which holds the earlier printouts and takes only
// the first `cut` bytes of this one: the prompt shows and the file keeps what it took. Then the
// cause goes (free), a key, and the file holds every byte of the printout once.
void printThroughAStop(const PrintingModule& module, const std::string& printer, const std::string& earlier,
                       const std::string& stream, std::size_t cut, RunOptions options,
                       const std::function<void(pid_t)>& free) {
  ScratchDirectory dir(false);
  prepare(dir, module);
  options.environment.emplace_back("KIV_LPT1", printer);
  options.keepHistory = true;
  RunningProgram program(dir, module.program, options);
  program.type(module.keys);
  // Generous: the files put in place on the way are synced, which a disk busy with other runs
  // can make slow.
  ASSERT_TRUE(program.waitForWait(module.prompt, std::chrono::seconds(60))) << module.program;
  const ScreenFile atPrompt = historyScreen(dir, module.prompt);
  bool promptShown = false;
  for (int row = 1; row <= 25; ++row) promptShown = promptShown || atPrompt.row(row).find("ERROR") != std::string::npos;
  EXPECT_TRUE(promptShown) << module.program;
  const std::string taken = readWholeFile(printer);
  EXPECT_TRUE(taken == earlier + stream.substr(0, cut))
      << module.program << ": " << taken.size() << " bytes at the prompt, " << earlier.size() + cut << " expected";
  free(program.pid());
  program.type("k");
  const RunResult result = program.finish();
  ASSERT_EQ(result.exitStatus, 0) << module.program << ": " << result.standardError;
  const std::string printed = readWholeFile(printer);
  EXPECT_TRUE(printed == earlier + stream)
      << module.program << ": " << printed.size() << " bytes, " << earlier.size() + stream.size() << " expected";
  EXPECT_EQ(loadScreen(dir).waits, module.prompt) << module.program;
}

TEST(FileSizeLimit, APrinterFileCutInsideALineGetsTheRestOnceWhenTheLimitIsLifted) {
  // The limit falls inside a line of the printout; it is lifted (prlimit) at the prompt.
  const std::string earlier = repeat(padded("AN EARLIER PRINTOUT", 98) + "\r\n", 500) + "\f\r\n";
  for (const PrintingModule& module : printingModules()) {
    const std::string stream = wholePrintout(module);
    const std::size_t cut = insideALine(stream);
    ASSERT_NE(cut, std::string::npos) << module.program;
    ScratchDirectory printerFolder(false);
    const std::string printer = printerFolder.file("printer.txt");
    printerFolder.write("printer.txt", earlier);
    printThroughAStop(module, printer, earlier, stream, cut,
                      {.fileSizeLimit = static_cast<long>(earlier.size() + cut), .liftableLimit = true},
                      [&](pid_t pid) {
                        const struct rlimit lifted { RLIM_INFINITY, RLIM_INFINITY };
                        EXPECT_EQ(::prlimit(pid, RLIMIT_FSIZE, &lifted, nullptr), 0) << module.program;
                      });
  }
}

// A small file system in memory of the test's own, mounted on a scratch folder and unmounted
// when the object goes.
class SmallDisk {
 public:
  SmallDisk() { mounted_ = ::mount("tmpfs", folder_.path().c_str(), "tmpfs", 0, "size=1m,mode=0777") == 0; }
  ~SmallDisk() {
    if (mounted_) ::umount2(folder_.path().c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }
  const ScratchDirectory& folder() const { return folder_; }

  // Takes every free block of the disk (the page of 4096 bytes a tmpfs allocates at a time) but
  // the number left.
  void fill(std::size_t left) const {
    const int fd = ::open(folder_.file("filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const std::string block(kBlock, 'F');
    off_t size = 0;
    while (::write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size())) size += kBlock;
    ::ftruncate(fd, size - static_cast<off_t>(left * kBlock));
    ::close(fd);
  }
  static constexpr std::size_t kBlock = 4096;
  void free() const { ::unlink(folder_.file("filler").c_str()); }

 private:
  ScratchDirectory folder_{false};
  bool mounted_ = false;
};

TEST(FullDisk, APrinterFileOnADiskThatFillsInsideALineGetsTheRestOnceThereIsRoomAgain) {
  // The printer file lies on a small disk that is full but for a few blocks and the room its
  // last block has left: that room ends inside a line of the printout. At the prompt the filler
  // goes.
  constexpr std::size_t kBlock = SmallDisk::kBlock;
  for (const PrintingModule& module : printingModules()) {
    const std::string stream = wholePrintout(module);
    const std::size_t cut = insideALine(stream);
    ASSERT_NE(cut, std::string::npos) << module.program;
    SmallDisk disk;
    if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root; the file-size limit stands for a full disk";
    const std::string earlier =
        repeat(padded("AN EARLIER PRINTOUT", 98) + "\r\n", 500).substr(0, 12 * kBlock - cut % kBlock);
    disk.folder().write("printer.txt", earlier);
    disk.fill(cut / kBlock);
    printThroughAStop(module, disk.folder().file("printer.txt"), earlier, stream, cut, {}, [&](pid_t) { disk.free(); });
  }
}

}  // namespace
}  // namespace kiv::testing
