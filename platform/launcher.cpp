#include "launcher.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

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

}  // namespace

std::optional<std::string> ProgramLauncher::locate(std::string_view name) {
  if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
  const std::string here = "./" + std::string(name);
  if (isProgram(here)) return here;
  const std::string folder = ownFolder();
  if (!folder.empty()) {
    const std::string beside = folder + "/" + std::string(name);
    if (isProgram(beside)) return beside;
  }
  return std::nullopt;
}

bool ProgramLauncher::programExists(std::string_view name) { return locate(name).has_value(); }

void ProgramLauncher::startProgram(std::string_view name) {
  const std::string program(name);
  const std::optional<std::string> path = locate(name);
  if (!path) {
    throw Error(program + ": cannot start: no such program in the working directory or beside " + ownFolder());
  }
  char* const argv[] = {const_cast<char*>(program.c_str()), nullptr};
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
