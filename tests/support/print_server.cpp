#include "print_server.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "harness.h"

namespace kiv::testing {
namespace {

namespace fs = std::filesystem;

// The backend: called without arguments it lists no devices; with a job it copies the job's
// document (the sixth argument, or standard input) to a file in the folder its device URI names,
// and the document format beside it. The file appears complete, by rename.
constexpr const char* kBackend = R"(#!/bin/sh
[ $# -eq 0 ] && exit 0
out=${DEVICE_URI#kivtest:}
if [ -n "$6" ]; then cat "$6"; else cat; fi > "$out/job-$1.part" || exit 1
printf '%s' "$CONTENT_TYPE" > "$out/job-$1.format"
mv "$out/job-$1.part" "$out/job-$1"
)";

bool answers(const std::string& socketPath) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
  const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

PrintServer::PrintServer(bool passwordPolicy) {
  const std::string root = folder_.path();
  socket_ = root + "/cups.sock";
  for (const char* sub : {"etc", "spool", "cache", "state", "tmp", "log", "bin", "bin/backend", "jobs"}) {
    fs::create_directories(root + "/" + sub);
  }
  fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  // The server's programs are the system's, but for the backend of the tests.
  for (const char* sub : {"filter", "daemon", "driver", "notifier", "monitor", "cgi-bin"}) {
    const std::string system = std::string("/usr/lib/cups/") + sub;
    if (fs::exists(system)) fs::create_directory_symlink(system, root + "/bin/" + sub);
  }
  folder_.write("bin/backend/kivtest", kBackend);
  // Mode 0700: the server runs such a backend as root, so it can write into the scratch folder.
  ::chmod((root + "/bin/backend/kivtest").c_str(), 0700);
  folder_.write("cupsd.conf", "Listen " + socket_ +
                                  "\nLogLevel warn\nBrowsing No\nWebInterface No\nDefaultShared No\n"
                                  "DirtyCleanInterval 0\n<Location />\n</Location>\n" +
                                  (passwordPolicy ? "<Policy default>\n<Limit All>\n</Limit>\n</Policy>\n"
                                                    "<Policy password>\n<Limit Create-Job Print-Job Print-URI>\n"
                                                    "AuthType Basic\nRequire valid-user\n</Limit>\n"
                                                    "<Limit All>\n</Limit>\n</Policy>\n"
                                                  : ""));
  folder_.write("cups-files.conf", "ServerRoot " + root + "/etc\nRequestRoot " + root + "/spool\nCacheDir " + root +
                                       "/cache\nStateDir " + root + "/state\nTempDir " + root + "/tmp\nServerBin " +
                                       root + "/bin\nErrorLog " + root + "/log/error_log\nAccessLog " + root +
                                       "/log/access_log\nPageLog " + root + "/log/page_log\nPrintcap " + root +
                                       "/printcap\n" + (passwordPolicy ? "PeerCred off\n" : ""));
  start();
}

PrintServer::~PrintServer() {
  try {
    stop();
  } catch (...) {
  }
}

void PrintServer::start() {
  const std::string root = folder_.path();
  const pid_t child = ::fork();
  if (child == 0) {
    const std::string log = root + "/log/cupsd.out";
    std::freopen(log.c_str(), "a", stdout);
    std::freopen(log.c_str(), "a", stderr);
    ::execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", (root + "/cupsd.conf").c_str(), "-s",
            (root + "/cups-files.conf").c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  pid_ = child;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!answers(socket_)) {
    int status;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      throw std::runtime_error("the print server ended at once: " + readWholeFile(root + "/log/cupsd.out") +
                               readWholeFile(root + "/log/error_log"));
    }
    if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("the print server does not answer");
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void PrintServer::stop() {
  if (pid_ < 0) return;
  thaw();
  ::kill(pid_, SIGTERM);
  int status;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (::waitpid(pid_, &status, WNOHANG) != pid_) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  pid_ = -1;
  ::unlink(socket_.c_str());
}

void PrintServer::freeze() {
  if (pid_ > 0 && !frozen_) ::kill(pid_, SIGSTOP);
  frozen_ = true;
}

void PrintServer::thaw() {
  if (pid_ > 0 && frozen_) ::kill(pid_, SIGCONT);
  frozen_ = false;
}

void PrintServer::admin(const std::string& command) const {
  const std::string line =
      "export CUPS_SERVER='" + socket_ + "'; { " + command + "; } >>'" + folder_.path() + "/log/admin' 2>&1";
  if (std::system(line.c_str()) != 0) {
    throw std::runtime_error("failed: " + command + ": " + readWholeFile(folder_.path() + "/log/admin"));
  }
}

void PrintServer::addQueue(const std::string& queue) const {
  const std::string jobs = folder_.path() + "/jobs/" + queue;
  fs::create_directories(jobs);
  // A raw queue: the printer gets the job's document as it was submitted.
  admin("lpadmin -p '" + queue + "' -E -v 'kivtest:" + jobs + "' -m raw");
}

std::vector<std::string> PrintServer::jobFiles(const std::string& queue, const std::string& suffix) const {
  std::vector<std::pair<long, std::string>> found;
  const std::string jobs = folder_.path() + "/jobs/" + queue;
  if (!fs::exists(jobs)) return {};
  for (const auto& entry : fs::directory_iterator(jobs)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("job-", 0) != 0 || name.find('.') != std::string::npos) continue;
    if (!suffix.empty() && !fs::exists(entry.path().string() + suffix)) continue;
    found.emplace_back(std::stol(name.substr(4)), entry.path().string() + suffix);
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> contents;
  for (const auto& [number, path] : found) contents.push_back(readWholeFile(path));
  return contents;
}

std::vector<std::string> PrintServer::printed(const std::string& queue) const { return jobFiles(queue, ""); }

std::vector<std::string> PrintServer::formats(const std::string& queue) const { return jobFiles(queue, ".format"); }

bool PrintServer::waitForJobs(const std::string& queue, std::size_t count) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (printed(queue).size() < count) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

int PrintServer::jobsWaiting(const std::string& queue) const {
  const std::string command = "CUPS_SERVER='" + socket_ + "' lpstat -o '" + queue + "'";
  FILE* list = ::popen(command.c_str(), "r");
  if (list == nullptr) throw std::runtime_error("cannot run lpstat");
  int lines = 0;
  for (int c; (c = std::fgetc(list)) != EOF;) lines += c == '\n' ? 1 : 0;
  if (::pclose(list) != 0) throw std::runtime_error("lpstat failed");
  return lines;
}

}  // namespace kiv::testing
