#include "csv_exchange.h"

#include <cerrno>
#include <optional>

#include "catalogue_file.h"
#include "new_version.h"
#include "numbers.h"
#include "text.h"

namespace kiv {
namespace {

// The files of the data folder that an export must never replace.
constexpr const char* kSuitesFiles[] = {"catalog.dat", "catalog.bak", "catalog.undo", "catalog.lck",
                                        "setup.dat",   "output.prn",  "records.hlp",  "temp.dat"};

// An export into the data folder under one of those names (in any case, as the suite matches
// them), or into the file behind one of them, is refused.
void refuseTheSuitesFiles(Files& files, const std::string& path) {
  FileSystem& fs = files.fileSystem();
  const auto sameFile = [&](const std::string& a, const std::string& b) {
    FileStatus first;
    FileStatus second;
    return fs.status(a, first) == 0 && fs.status(b, second) == 0 && first.device == second.device &&
           first.inode == second.inode;
  };
  const std::string folder = folderOf(path);
  const std::string name = lowerCase(path.substr(path.rfind('/') + 1));
  for (const char* own : kSuitesFiles) {
    if ((name == own && sameFile(folder, ".")) || sameFile(path, files.resolve(own))) {
      throw Error(ErrorKind::kFile, path, "export into it", "it is a file of the catalogue");
    }
  }
}

}  // namespace

ExportCount exportToFile(Files& files, const std::string& path) {
  refuseTheSuitesFiles(files, path);
  FileSystem& fs = files.fileSystem();
  NewVersion version(fs, userFileFailure(path));
  files.attempt([&] {
    std::string target = path;
    FileStatus st;
    if (fs.linkStatus(path, st) == 0 && st.isLink()) {
      // A link: the file it leads to is replaced, beside itself, and the link stays.
      const std::optional<std::string> followed = fs.followLinks(path);
      if (!followed) throwSystemError(path, "follow its link", errno);
      target = *followed;
    }
    if (fs.status(target, st) == 0 && !st.isPlain()) {
      throw Error(ErrorKind::kFile, path, "export into it", "it is no plain file");
    }
    version.create(target, fs.status(target, st) == 0 ? st.permissions : fs.newFileMode());
  });
  const ExportCount count =
      exportCatalogue(files, [&](std::string_view bytes) { files.attempt([&] { version.write(bytes); }); });
  version.commit(files.steps());
  return count;
}

ImportCount importFromFile(Files& files, const std::string& path, ImportReport& report) {
  ImportCount count;
  appendRecords(files, ChangeKind::kImport, [&](const RecordSink& add) {
    count = readCsvRecords(files, path, report, add);
    return count.refused == 0 && count.records > 0;
  });
  return count;
}

std::string countOf(long long count, std::string_view one, std::string_view more) {
  return groupedNumber(count) + " " + std::string(count == 1 ? one : more);
}

}  // namespace kiv
