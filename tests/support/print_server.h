// A print server (cupsd) of the test's own: its configuration, spool and logs in a scratch
// folder, listening on a unix socket there and nowhere else. Its queues print through a small
// backend of the tests that writes each job's bytes to a file. Stopped by its process id and
// removed when the object goes.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "scratch_directory.h"

namespace kiv::testing {

class PrintServer {
 public:
  // Starts the server and waits until it answers on its socket. Throws when it does not. With
  // passwordPolicy the server also has the policy "password", which lets a job into a queue that
  // names it (lpadmin -o printer-op-policy=password) only with a user's password: no other way of
  // proving who the user is (the socket's peer credentials) counts.
  explicit PrintServer(bool passwordPolicy = false);
  ~PrintServer();
  PrintServer(const PrintServer&) = delete;
  PrintServer& operator=(const PrintServer&) = delete;

  const std::string& socket() const { return socket_; }
  // CUPS_SERVER naming this server, for the programs under test.
  std::pair<std::string, std::string> clientVariable() const { return {"CUPS_SERVER", socket_}; }

  // Runs an administration command (lpadmin, cupsenable, ...) against this server; throws when
  // it fails.
  void admin(const std::string& command) const;
  // A queue printing into the job files of the name, accepting jobs and enabled.
  void addQueue(const std::string& queue) const;

  // The bytes of each job the queue's printer has received so far, in the order of the jobs.
  std::vector<std::string> printed(const std::string& queue) const;
  // The document format of each job as its printer received it.
  std::vector<std::string> formats(const std::string& queue) const;
  // Waits up to ten seconds until the queue's printer has received that many jobs.
  bool waitForJobs(const std::string& queue, std::size_t count) const;
  // The number of jobs the server holds for the queue that have not been printed.
  int jobsWaiting(const std::string& queue) const;

  // Stops the server (SIGTERM) and waits for it; start() brings it back on the same socket with
  // the queues it had.
  void stop();
  void start();
  // Stops the process with SIGSTOP, so that it takes connections but never answers; thaw()
  // lets it go on.
  void freeze();
  void thaw();

 private:
  std::vector<std::string> jobFiles(const std::string& queue, const std::string& suffix) const;

  ScratchDirectory folder_{false};
  std::string socket_;
  pid_t pid_ = -1;
  bool frozen_ = false;
};

// A relay in front of a print server, on a socket of its own: every request goes through to the
// server, and every answer back, but for the requests of one IPP operation whose answers it may
// be told to swallow, so that the server acts on such a request and its client never hears of
// it. It also notes when the latest request came. Stopped and removed when the object goes.
class AnswerHoldingRelay {
 public:
  explicit AnswerHoldingRelay(const PrintServer& server);
  ~AnswerHoldingRelay();
  AnswerHoldingRelay(const AnswerHoldingRelay&) = delete;
  AnswerHoldingRelay& operator=(const AnswerHoldingRelay&) = delete;

  // CUPS_SERVER naming the relay.
  std::pair<std::string, std::string> clientVariable() const { return {"CUPS_SERVER", socket_}; }
  // From now on a connection that sends a request of the operation (such as 0x0005, Create-Job)
  // gets no answer to it, nor any after it; 0 passes every answer again on later requests.
  void holdAnswersTo(int operation) { held_ = operation; }
  // When the latest request came.
  std::chrono::steady_clock::time_point lastRequest() const;

 private:
  void run();

  ScratchDirectory folder_{false};
  std::string serverSocket_;
  std::string socket_;
  int listener_ = -1;
  int wake_[2] = {-1, -1};
  std::atomic<int> held_{0};
  mutable std::mutex mutex_;
  std::chrono::steady_clock::time_point lastRequest_{};
  std::thread thread_;
};

}  // namespace kiv::testing
