/*
 * Gives the tests a CUPS server of their own, with its configuration, spool, logs and socket in a
 * scratch folder, and a relay that can keep its answers from a client. A job sent to a queue
 * passes through the server to the test backend, which leaves the document as a file in the
 * queue's folder, where the tests read it. The relay listens on a second socket and passes bytes
 * both ways on a thread of its own, watching for the operation whose answers it holds back. The
 * server must be running before queues are added or a relay is used.
 */
#include "print_server.h"

#include <fcntl.h>
#include <poll.h>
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

// The zeroed structure supplies the terminator that copy does not write. The path must fit into
// sun_path with that terminator, 107 bytes on Linux.
sockaddr_un socketAddress(const std::string& socketPath) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
  return address;
}

// A connection to the socket, or -1.
int connectTo(const std::string& socketPath) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_un address = socketAddress(socketPath);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
  ::close(fd);
  return -1;
}

// Only connects and closes again; no request is sent, so this shows that the server listens, not
// that it handles requests.
bool answers(const std::string& socketPath) {
  const int fd = connectTo(socketPath);
  if (fd >= 0) ::close(fd);
  return fd >= 0;
}

// send may take only a part, so it is repeated for the rest. MSG_NOSIGNAL turns a peer that has
// gone into an error; otherwise SIGPIPE would end the whole test program.
bool sendAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::send(fd, bytes, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

// The folders, the backend and both configuration files must be in place before start, which
// launches the server on them.
PrintServer::PrintServer(bool passwordPolicy) {
  const std::string root = folder_.path();
  socket_ = root + "/cups.sock";
  for (const char* sub : {"etc", "spool", "cache", "state", "tmp", "log", "bin", "bin/backend", "jobs"}) {
    fs::create_directories(root + "/" + sub);
  }
  // Mode 0755: processes of other users can reach the socket and the folders below.
  fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  // The server's programs are the system's, but for the backend of the tests.
  for (const char* sub : {"filter", "daemon", "driver", "notifier", "monitor", "cgi-bin"}) {
    const std::string system = std::string("/usr/lib/cups/") + sub;
    // Only bin/backend is a real folder of our own, so kivtest is the one backend this server
    // finds.
    if (fs::exists(system)) fs::create_directory_symlink(system, root + "/bin/" + sub);
  }
  folder_.write("bin/backend/kivtest", kBackend);
  // Mode 0700: the server runs such a backend as root, so it can write into the scratch folder.
  ::chmod((root + "/bin/backend/kivtest").c_str(), 0700);
  // The server listens on the socket alone, on no network port. With passwordPolicy there are two
  // policies: "default" sets no limits, and "password" asks for a user's password before a job is
  // created. A queue follows the second only when its operation policy is set to it.
  folder_.write("cupsd.conf", "Listen " + socket_ +
                                  "\nLogLevel warn\nBrowsing No\nWebInterface No\nDefaultShared No\n"
                                  "DirtyCleanInterval 0\n<Location />\n</Location>\n" +
                                  (passwordPolicy ? "<Policy default>\n<Limit All>\n</Limit>\n</Policy>\n"
                                                    "<Policy password>\n<Limit Create-Job Print-Job Print-URI>\n"
                                                    "AuthType Basic\nRequire valid-user\n</Limit>\n"
                                                    "<Limit All>\n</Limit>\n</Policy>\n"
                                                  : ""));
  // PeerCred off keeps a client on the local socket from proving its user by the socket's
  // credentials, so that the password really is asked for.
  folder_.write("cups-files.conf", "ServerRoot " + root + "/etc\nRequestRoot " + root + "/spool\nCacheDir " + root +
                                       "/cache\nStateDir " + root + "/state\nTempDir " + root + "/tmp\nServerBin " +
                                       root + "/bin\nErrorLog " + root + "/log/error_log\nAccessLog " + root +
                                       "/log/access_log\nPageLog " + root + "/log/page_log\nPrintcap " + root +
                                       "/printcap\n" + (passwordPolicy ? "PeerCred off\n" : ""));
  start();
}

PrintServer::~PrintServer() {
  // An exception that left a destructor would end the test program.
  try {
    stop();
  } catch (...) {
  }
}

// Returns once the socket takes connections, so a caller may send requests at once. Option -f
// keeps cupsd in the foreground, so the child's process number stays the server's, which stop and
// freeze signal.
void PrintServer::start() {
  const std::string root = folder_.path();
  const pid_t child = ::fork();
  if (child == 0) {
    // A session of its own: a process group that becomes orphaned while it holds a stopped
    // member gets SIGHUP and SIGCONT from the kernel, which would make cupsd reload and close
    // its connections while a test has it frozen (as when the shell that started the tests ends).
    ::setsid();
    const std::string log = root + "/log/cupsd.out";
    // Opened for appending, so that a later start keeps what an earlier server wrote.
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
    // A server that refuses its configuration ends at once; noticing it here saves the ten seconds
    // and shows its logs. The child is reaped by this call, so pid_ is cleared lest stop signal a
    // number that may belong to another process.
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
  // A stopped process does not act on SIGTERM until it is continued, so without this a frozen
  // server would last until the SIGKILL.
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
  // Makes a second stop, such as the destructor's after a test's own, return at once.
  pid_ = -1;
  ::unlink(socket_.c_str());
}

// The kernel still completes connections to the listening socket of a stopped process, so clients
// can connect, but their requests get no answer until thaw.
void PrintServer::freeze() {
  if (pid_ > 0 && !frozen_) ::kill(pid_, SIGSTOP);
  frozen_ = true;
}

void PrintServer::thaw() {
  if (pid_ > 0 && frozen_) ::kill(pid_, SIGCONT);
  frozen_ = false;
}

// The braces send the output of every command in the string to the log, and CUPS_SERVER points
// CUPS tools at this server. The exit status is the last command's. The log grows from call to
// call, so the message shows earlier output too.
void PrintServer::admin(const std::string& command) const {
  const std::string line =
      "export CUPS_SERVER='" + socket_ + "'; { " + command + "; } >>'" + folder_.path() + "/log/admin' 2>&1";
  if (std::system(line.c_str()) != 0) {
    throw std::runtime_error("failed: " + command + ": " + readWholeFile(folder_.path() + "/log/admin"));
  }
}

void PrintServer::addQueue(const std::string& queue) const {
  const std::string jobs = folder_.path() + "/jobs/" + queue;
  // The folder comes before the queue: the backend does not create it, and its job would fail
  // without it.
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
    // A name with a dot is a document still being written (job-7.part) or its format
    // (job-7.format). The backend writes the format before the rename, so a finished job-7 already
    // has it beside it.
    if (name.rfind("job-", 0) != 0 || name.find('.') != std::string::npos) continue;
    if (!suffix.empty() && !fs::exists(entry.path().string() + suffix)) continue;
    found.emplace_back(std::stol(name.substr(4)), entry.path().string() + suffix);
  }
  // Sorted by number, as by name job-10 would come before job-9.
  std::sort(found.begin(), found.end());
  std::vector<std::string> contents;
  for (const auto& [number, path] : found) contents.push_back(readWholeFile(path));
  return contents;
}

std::vector<std::string> PrintServer::printed(const std::string& queue) const { return jobFiles(queue, ""); }

std::vector<std::string> PrintServer::formats(const std::string& queue) const { return jobFiles(queue, ".format"); }

// Counts every finished document in the queue's folder, those from before the call included, so
// the count is a total.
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
  // lpstat -o writes one line for each job not yet finished.
  for (int c; (c = std::fgetc(list)) != EOF;) lines += c == '\n' ? 1 : 0;
  if (::pclose(list) != 0) throw std::runtime_error("lpstat failed");
  return lines;
}

// The socket listens before the thread starts, so a client may connect as soon as the constructor
// returns; the kernel keeps it waiting until run accepts it.
AnswerHoldingRelay::AnswerHoldingRelay(const PrintServer& server) : serverSocket_(server.socket()) {
  socket_ = folder_.file("relay.sock");
  listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_un address = socketAddress(socket_);
  if (::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 16) != 0 || ::pipe2(wake_, O_CLOEXEC) != 0) {
    throw std::runtime_error("the relay cannot listen on " + socket_);
  }
  // Last, as run uses the sockets and the pipe set up above.
  thread_ = std::thread([this] { run(); });
}

AnswerHoldingRelay::~AnswerHoldingRelay() {
  ::write(wake_[1], "x", 1);
  // run polls these descriptors until it ends, so they are closed only after the join.
  thread_.join();
  for (const int fd : {listener_, wake_[0], wake_[1]}) ::close(fd);
}

std::chrono::steady_clock::time_point AnswerHoldingRelay::lastRequest() const {
  // run writes the time on the relay's thread while a test reads it here.
  const std::lock_guard<std::mutex> lock(mutex_);
  return lastRequest_;
}

// One thread serves all connections. Each client gets its own connection to the server, and a link
// ends as soon as either side closes or fails.
void AnswerHoldingRelay::run() {
  struct Link {
    int client;
    int server;
    std::string sent = {};  // what the client sent, looked through for its requests
    std::size_t seen = 0;   // how far
    // Never set back: once a held operation was seen, the client gets nothing more on this
    // connection.
    bool holding = false;
  };
  // Each IPP request the library sends opens with its version and operation, a request number,
  // then the first attribute: the character set.
  const std::string firstAttribute(
      "\x01\x47\x00\x12"
      "attributes-charset",
      22);
  std::vector<Link> links;
  const auto drop = [&](std::size_t i) {
    ::close(links[i].client);
    ::close(links[i].server);
    links.erase(links.begin() + static_cast<long>(i));
  };
  for (;;) {
    // Built anew each round, as links come and go: entry 0 is the wake pipe, 1 the listener, and
    // link i has its client at 2 + 2 * i and its server at 3 + 2 * i.
    std::vector<pollfd> waits = {{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
    for (const Link& link : links) {
      waits.push_back({link.client, POLLIN, 0});
      waits.push_back({link.server, POLLIN, 0});
    }
    // An interrupted poll is simply repeated.
    if (::poll(waits.data(), waits.size(), -1) < 0) continue;
    if (waits[0].revents != 0) break;
    const std::size_t before = links.size();
    // Backwards, so that a link that ends can go at once.
    for (std::size_t i = before; i-- > 0;) {
      Link& link = links[i];
      char block[65536];
      // Any event counts, not just POLLIN: after a hang-up or an error the read gives 0 or -1, and
      // the link is dropped.
      if (waits[2 + 2 * i].revents != 0) {
        const ssize_t n = ::read(link.client, block, sizeof block);
        if (n <= 0) {
          drop(i);
          continue;
        }
        link.sent.append(block, static_cast<std::size_t>(n));
        for (std::size_t at = link.sent.find(firstAttribute, link.seen); at != std::string::npos;
             at = link.sent.find(firstAttribute, at + 1)) {
          // Eight bytes stand before the mark: two of version, two of operation, four of request
          // number. A match nearer to the start cannot be a request.
          if (at < 8) continue;
          // The operation is big-endian, six and five bytes before the mark: 0x00 0x05 makes 5,
          // Create-Job.
          const int operation =
              (static_cast<unsigned char>(link.sent[at - 6]) << 8) | static_cast<unsigned char>(link.sent[at - 5]);
          // Set before the request is passed on below, so its answer cannot slip through. With
          // held_ at 0 nothing is held.
          if (held_ != 0 && operation == held_) link.holding = true;
          const std::lock_guard<std::mutex> lock(mutex_);
          lastRequest_ = std::chrono::steady_clock::now();
        }
        // The last 21 bytes are looked at again, since a mark of 22 may be cut between two reads:
        // after 100 bytes the search goes on at 79. A mark already found whole begins earlier and
        // is not counted twice.
        link.seen = link.sent.size() >= firstAttribute.size() ? link.sent.size() - firstAttribute.size() + 1 : 0;
        if (!sendAll(link.server, block, static_cast<std::size_t>(n))) {
          drop(i);
          continue;
        }
      }
      if (waits[3 + 2 * i].revents != 0) {
        const ssize_t n = ::read(link.server, block, sizeof block);
        // A held answer is still read, then thrown away: left unread it would make poll return at
        // once every time, and the server's closing would go unnoticed.
        if (n <= 0 || (!link.holding && !sendAll(link.client, block, static_cast<std::size_t>(n)))) drop(i);
      }
    }
    // New links are added only after the loop, as waits has no entries for them yet.
    if (waits[1].revents != 0) {
      const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      // When the server cannot be reached the client is closed at once, rather than left without
      // an answer.
      const int server = client >= 0 ? connectTo(serverSocket_) : -1;
      if (server >= 0) {
        links.push_back({client, server});
      } else if (client >= 0) {
        ::close(client);
      }
    }
  }
  for (std::size_t i = links.size(); i-- > 0;) drop(i);
}

}  // namespace kiv::testing
