#include "launcher.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>
#include <vector>

#include "error.h"
#include "folder_lock.h"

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

// Where programs are looked for, in order: the folders of KIV_PROGRAM_PATH, beside the running
// program, the installed suite's folders. Never the working directory: the data folder may have
// come from anywhere, and a program in it must not run. So an empty or relative entry of
// KIV_PROGRAM_PATH (which would mean the working directory) counts for nothing.
std::vector<std::string> searchFolders() {
  std::vector<std::string> folders;
  if (const char* list = std::getenv("KIV_PROGRAM_PATH")) {
    std::string_view rest(list);
    while (!rest.empty()) {
      const std::size_t colon = rest.find(':');
      const std::string_view entry = rest.substr(0, colon);
      if (!entry.empty() && entry.front() == '/') folders.emplace_back(entry);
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
    throw Error(program + ": cannot start: no such program in " + (where.empty() ? "the suite's folders" : where));
  }
  char* const argv[] = {const_cast<char*>(program.c_str()), nullptr};
  FolderLock::handDown();
  ::execv(path->c_str(), argv);
  throwSystemError(*path, "start", errno);
}

int SystemClock::currentYear() {
  if (scripted_) {
    const char* year = std::getenv("KIV_YEAR");
    if (year != nullptr && std::strlen(year) == 4) {
      int value = 0;
      bool digits = true;
      for (int i = 0; i < 4; ++i) {
        if (year[i] < '0' || year[i] > '9') digits = false;
        value = value * 10 + (year[i] - '0');
      }
      if (digits) return value;
    }
  }
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  return local.tm_year + 1900;
}

}  // namespace kiv
