/*
 * Runs the export and import commands and turns their outcome into an exit status: 0 when done, 1
 * for wrong usage, refused rows or an error. Any other command line gives nullopt, so the caller
 * can go on with it. Arguments are checked before the folder is locked, and the work starts only
 * after the lock is held. Messages go to standard error, which keeps them out of an export written
 * to standard output.
 */
#include "csv_commands.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>

#include "csv_exchange.h"
#include "ending_signals.h"
#include "error.h"
#include "folder_lock.h"
#include "system_file_system.h"
#include "transliteration.h"

namespace kiv {
namespace {

void say(const std::string& text) { std::fprintf(stderr, "catalog: %s\n", text.c_str()); }

// What the reading of the file says, on standard error as it goes.
class SaidOnStandardError final : public ImportReport {
 public:
  explicit SaidOnStandardError(std::string path) : path_(std::move(path)) {}
  void columnLeftOut(std::string_view name) override {
    say(path_ + ": the column \"" + std::string(name) + "\" is none of the catalogue's and is left out");
  }
  void rowRefused(long long line, std::string_view why) override {
    say(path_ + (line > 0 ? ": line " + std::to_string(line) : std::string()) + ": " + std::string(why));
  }
  void storedAs(long long line, std::string_view character, std::string_view stored) override {
    say(path_ + ": line " + std::to_string(line) + ": " + storedAsWords(character, stored));
  }

 private:
  std::string path_;
};

int usage(const std::string& why) {
  say(why + " (usage: catalog export [FILE], catalog import [--dry-run] FILE; try 'catalog --help')");
  return 1;
}

int exportCommand(Files& files, const std::string& path) {
  ExportCount count;
  std::string where;
  if (path.empty() || path == "-") {
    count = exportCatalogue(files, [](std::string_view bytes) {
      std::size_t written = 0;
      if (systemFileSystem().writeAll(1, bytes, written) != 0) throwSystemError("standard output", "write", errno);
    });
    where = "standard output";
  } else {
    count = exportToFile(files, path);
    where = path;
  }
  std::string said = countOf(count.records, "record", "records") + " written to " + where;
  if (count.emptyLines > 0) said += "; " + countOf(count.emptyLines, "empty line", "empty lines") + " left out";
  say(said);
  return 0;
}

int importCommand(Files& files, const std::string& path, bool dryRun) {
  SaidOnStandardError report(path);
  ImportCount count;
  if (dryRun) {
    // The dry run reads and reports through the same report object, but its sink drops every
    // record, so nothing reaches catalog.dat.
    count = readCsvRecords(files, path, report, [](std::string_view) {});
  } else {
    count = importFromFile(files, path, report);
  }
  // Refusals are looked at before the count of records: a file with refused rows must end with 1,
  // even if it gave no records, which alone would end with 0.
  if (count.refused > 0) {
    say(countOf(count.refused, "row", "rows") + " of " + path + " cannot" +
        " become records: nothing was added to catalog.dat");
    return 1;
  }
  if (count.records == 0) {
    say(path + " holds no records: nothing was added to catalog.dat");
    return 0;
  }
  say(countOf(count.records, "record", "records") + (dryRun ? " would be added" : " added") + " to catalog.dat from " +
      path + (dryRun ? "; nothing was changed (--dry-run)" : ""));
  return 0;
}

}  // namespace

std::optional<int> runCsvCommand(int argc, char** argv) {
  if (argc < 2) return std::nullopt;
  const std::string_view command = argv[1];
  if (command != "export" && command != "import") return std::nullopt;
  bool dryRun = false;
  std::string path;
  int paths = 0;
  for (int i = 2; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (command == "import" && argument == "--dry-run") {
      dryRun = true;
    } else if (argument.starts_with("-") && argument != "-") {
      // A lone "-" passes as a path, which exportCommand takes for standard output; --dry-run
      // after export ends here as unknown.
      return usage("unknown option '" + std::string(argument) + "'");
    } else {
      path = argument;
      ++paths;
    }
  }
  if (paths > 1) return usage("one file at a time");
  if (command == "import" && path.empty()) return usage("import needs the CSV file to read");
  // A reader of the export that has gone (head) is a failed write to report, not a signal.
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
  handleEndingSignals();
  try {
    // The lock comes before the removal, which could otherwise take a temporary file that another
    // run is still writing.
    FolderLock::acquire();
    Files files(processFileSystem());
    files.removeStrayTemporaryFiles();
    return command == "export" ? exportCommand(files, path) : importCommand(files, path, dryRun);
  } catch (const std::exception& error) {
    say(error.what());
    return 1;
  }
}

}  // namespace kiv
