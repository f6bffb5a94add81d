#include "ending_signals.h"

#include <signal.h>

#include <cerrno>

#include "files.h"

namespace kiv {
namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction gBefore[NSIG];

void onEndingSignal(int signal) {
  const int saved = errno;
  removeTemporaryFilesInProgress();
  // Re-raised while blocked here, the signal ends the program as soon as this handler returns.
  ::sigaction(signal, &gBefore[signal], nullptr);
  ::raise(signal);
  errno = saved;
}

}  // namespace

void removeTemporaryFilesOnEndingSignals() {
  for (int signal : kEndingSignals) {
    ::sigaction(signal, nullptr, &gBefore[signal]);
    if (gBefore[signal].sa_handler == SIG_IGN) continue;
    struct sigaction action{};
    action.sa_handler = onEndingSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
  }
}

}  // namespace kiv
