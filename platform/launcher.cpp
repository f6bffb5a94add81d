#include "launcher.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "chain_handoff.h"
#include "error.h"

namespace kiv {
namespace {

bool isProgram(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string ownFolder() {
  char path[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  std::string folder(path, static_cast<std::size_t>(n));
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
bool groupOfOwnerAlone(const struct stat& st) {
  const struct passwd* owner = ::getpwuid(st.st_uid);
  if (owner == nullptr) return false;
  const std::string ownerName = owner->pw_name;
  const struct group* group = ::getgrgid(st.st_gid);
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
  char* real = ::realpath(folder.c_str(), nullptr);
  if (real == nullptr) return false;
  std::string path(real);
  std::free(real);
  for (bool itself = true;; itself = false) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    if (st.st_uid != 0 && st.st_uid != ::geteuid()) return false;
    const bool stickyAbove = !itself && (st.st_mode & S_ISVTX) != 0;
    if ((st.st_mode & S_IWOTH) != 0 && !stickyAbove) return false;
    if ((st.st_mode & S_IWGRP) != 0 && !stickyAbove && !groupOfOwnerAlone(st)) return false;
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
  struct stat there;
  struct stat here;
  if (::stat(folder.c_str(), &there) != 0 || ::stat(".", &here) != 0) return false;
  if (there.st_dev != here.st_dev || there.st_ino != here.st_ino) return false;
  char* real = ::realpath(folder.c_str(), nullptr);
  if (real == nullptr) return true;
  std::string named = folder;
  while (named.size() > 1 && named.back() == '/') named.pop_back();
  const bool asItIs = named == real;
  std::free(real);
  return !asItIs;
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
