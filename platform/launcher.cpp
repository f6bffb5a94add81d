#include "launcher.h"

#include <grp.h>
#include <pwd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>
#include <vector>

#include "chain_handoff.h"
#include "error.h"
#include "system_file_system.h"

namespace kiv {
namespace {

// The look-ups go through the file system's part of their own, where a test can fail each.
FileSystem& lookUps() { return processFileSystem(FilePart::kLauncher); }

bool isProgram(const std::string& path) {
  FileStatus st;
  return lookUps().status(path, st) == 0 && st.isPlain() && lookUps().canRun(path);
}

std::string ownFolder() {
  const std::string folder = lookUps().runningProgram();
  if (folder.empty()) return {};
  const std::size_t slash = folder.rfind('/');
  return slash == std::string::npos ? std::string() : folder.substr(0, slash);
}

// True when the path's last folders are `folders` ("libexec/catalogue-suite").
bool endsWithFolders(std::string_view path, std::string_view folders) {
  return path.size() > folders.size() && path[path.size() - folders.size() - 1] == '/' &&
         path.substr(path.size() - folders.size()) == folders;
}

// The installed suite's folders: `catalog` in the program folder, the modules in a module folder
// of their own. Each is found from the running program's folder, so an installed suite can be
// moved as a whole; a folder given as an absolute path at build time stands as it is.
std::vector<std::string> installedFolders(const std::string& own) {
  const std::string_view folders[] = {KIV_INSTALL_BINDIR, KIV_INSTALL_MODULEDIR};
  std::string prefix;
  bool installed = false;
  for (const std::string_view folder : folders) {
    if (!folder.empty() && folder.front() != '/' && endsWithFolders(own, folder)) {
      prefix = own.substr(0, own.size() - folder.size() - 1);
      installed = true;
    }
  }
  std::vector<std::string> found;
  for (const std::string_view folder : folders) {
    if (folder.empty()) continue;
    if (folder.front() == '/') {
      found.emplace_back(folder);
    } else if (installed) {
      std::string path = prefix;
      path.append("/").append(folder);
      found.push_back(std::move(path));
    }
  }
  return found;
}

// Whether the group of a folder holds its owner alone: the user's own group, as systems that give
// each user a group of the same name make it (Debian's ssh takes a folder writable by such a
// group for one only its owner writes).
bool groupOfOwnerAlone(const FileStatus& st) {
  const struct passwd* owner = ::getpwuid(st.owner);
  if (owner == nullptr) return false;
  const std::string ownerName = owner->pw_name;
  const struct group* group = ::getgrgid(st.group);
  if (group == nullptr || ownerName != group->gr_name) return false;
  for (char** member = group->gr_mem; *member != nullptr; ++member) {
    if (ownerName != *member) return false;
  }
  return true;
}

// Whether a program in the folder is one that only this user or root can have put there, as ssh
// (StrictModes) judges the folders of its keys: the folder and each one above it belong to root or
// to this user, and no one else may write to them. A folder above may be writable by all when its
// sticky bit is set (/tmp): no one can then rename or remove what another made in it.
bool onlyOwnerMayWrite(const std::string& folder) {
  constexpr unsigned kSticky = 01000, kGroupWrites = 0020, kOthersWrite = 0002;
  const std::optional<std::string> real = lookUps().followLinks(folder);
  if (!real) return false;
  std::string path = *real;
  for (bool itself = true;; itself = false) {
    FileStatus st;
    if (lookUps().status(path, st) != 0 || !st.isFolder()) return false;
    if (st.owner != 0 && !st.mine) return false;
    const bool stickyAbove = !itself && (st.permissions & kSticky) != 0;
    if ((st.permissions & kOthersWrite) != 0 && !stickyAbove) return false;
    if ((st.permissions & kGroupWrites) != 0 && !stickyAbove && !groupOfOwnerAlone(st)) return false;
    if (path == "/") return true;
    const std::size_t slash = path.rfind('/');
    path = slash == 0 ? std::string("/") : path.substr(0, slash);
  }
}

// Whether a folder named in KIV_PROGRAM_PATH only leads to the data folder: through
// /proc/self/cwd, a link or "..". A folder named as it is (the tests name the scratch folder they
// work in, where their stand-in programs lie) is one the caller meant; one that follows the
// working directory around would run whatever a data folder brought along.
bool leadsToDataFolder(const std::string& folder) {
  FileStatus there;
  FileStatus here;
  // A folder that cannot be looked at counts for nothing: it is not shown to lie elsewhere.
  if (lookUps().status(folder, there) != 0 || lookUps().status(".", here) != 0) return true;
  if (there.device != here.device || there.inode != here.inode) return false;
  const std::optional<std::string> real = lookUps().followLinks(folder);
  if (!real) return true;
  std::string named = folder;
  while (named.size() > 1 && named.back() == '/') named.pop_back();
  return named != *real;
}

// Where programs are looked for, in order: the folders of KIV_PROGRAM_PATH, beside the running
// program, the installed suite's folders. Never the working directory: the data folder may have
// come from anywhere, and a program in it must not run. So an empty or relative entry of
// KIV_PROGRAM_PATH (which would mean the working directory) counts for nothing, nor does one that
// leads there another way, or a folder where others may have put a program. The running
// program's own folders are taken as they are: whoever could write there could have changed
// the running program too.
std::vector<std::string> searchFolders() {
  std::vector<std::string> folders;
  if (const char* list = std::getenv("KIV_PROGRAM_PATH")) {
    std::string_view rest(list);
    while (!rest.empty()) {
      const std::size_t colon = rest.find(':');
      const std::string entry(rest.substr(0, colon));
      if (!entry.empty() && entry.front() == '/' && !leadsToDataFolder(entry) && onlyOwnerMayWrite(entry)) {
        folders.push_back(entry);
      }
      rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
  }
  const std::string own = ownFolder();
  if (!own.empty()) {
    folders.push_back(own);
    for (std::string& folder : installedFolders(own)) folders.push_back(std::move(folder));
  }
  return folders;
}

}  // namespace

std::optional<std::string> ProgramLauncher::locate(std::string_view name) {
  if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
  for (const std::string& folder : searchFolders()) {
    const std::string path = folder + "/" + std::string(name);
    if (isProgram(path)) return path;
  }
  return std::nullopt;
}

bool ProgramLauncher::programExists(std::string_view name) { return locate(name).has_value(); }

void ProgramLauncher::handDownMenuNotice(std::string_view words) { kiv::handDownMenuNotice(words); }

void ProgramLauncher::startProgram(std::string_view name) {
  const std::string program(name);
  const std::optional<std::string> path = locate(name);
  if (!path) {
    std::string where;
    for (const std::string& folder : searchFolders()) where += (where.empty() ? "" : ", ") + folder;
    throw Error(ErrorKind::kProgramStart, program, "start",
                "no such program in " + (where.empty() ? "the suite's folders" : where));
  }
  char* const argv[] = {const_cast<char*>(program.c_str()), nullptr};
  execHandingOn(path->c_str(), argv);
  throwSystemError(*path, "start", errno, ErrorKind::kProgramStart);
}

}  // namespace kiv
