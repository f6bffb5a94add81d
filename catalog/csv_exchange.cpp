#include "csv_exchange.h"

#include <sys/stat.h>

#include <cerrno>
#include <optional>

#include "catalogue_file.h"
#include "new_version.h"
#include "numbers.h"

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
    struct stat first {};
    struct stat second {};
    return fs.status(a, first) == 0 && fs.status(b, second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
  };
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const char* own : kSuitesFiles) {
    if ((name == own && sameFile(folder, ".")) || sameFile(path, files.resolve(own))) {
      throw Error(ErrorKind::kFile, path, "export into it", "it is a file of the catalogue");
    }
  }
}

NewVersion::Failure failureFor(const std::string& path) {
  return [path](NewVersion::Stage stage, int error, const std::string&) {
    switch (stage) {
      case NewVersion::Stage::kSync:
      case NewVersion::Stage::kSyncFolder:
        throwSystemError(path, "write to the disk", error);
      case NewVersion::Stage::kClose:
        throwSystemError(path, "close", error);
      case NewVersion::Stage::kPlace:
        throwSystemError(path, "put its new version in place", error);
      case NewVersion::Stage::kDurable:
        throw NotDurable(path, error);
      case NewVersion::Stage::kCreate:
      case NewVersion::Stage::kTakeOver:
        break;
    }
    throwSystemError(path, "save its new version", error);
  };
}

}  // namespace

ExportCount exportToFile(Files& files, const std::string& path) {
  refuseTheSuitesFiles(files, path);
  FileSystem& fs = files.fileSystem();
  NewVersion version(fs, failureFor(path));
  files.attempt([&] {
    std::string target = path;
    struct stat st {};
    if (fs.linkStatus(path, st) == 0 && S_ISLNK(st.st_mode)) {
      // A link: the file it leads to is replaced, beside itself, and the link stays.
      const std::optional<std::string> followed = fs.followLinks(path);
      if (!followed) throwSystemError(path, "follow its link", errno);
      target = *followed;
    }
    if (fs.status(target, st) == 0 && !S_ISREG(st.st_mode)) {
      throw Error(ErrorKind::kFile, path, "export into it", "it is no plain file");
    }
    version.create(target, fs.status(target, st) == 0 ? st.st_mode & 07777 : newFileMode());
  });
  const ExportCount count = exportCatalogue(files, [&](std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t wrote = files.attempt([&] {
        const ssize_t n = fs.write(version.descriptor(), bytes.data(), bytes.size());
        if (n < 0) throwSystemError(path, "write", errno);
        return n;
      });
      bytes.remove_prefix(static_cast<std::size_t>(wrote));
    }
  });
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
