// A stand-in for the locking call of a file system that keeps no locks (a network file system
// without its lock service), preloaded into a program with LD_PRELOAD: every record lock that is
// taken or asked about fails with ENOLCK, or with the errno that KIV_TEST_LOCK_ERRNO names; every
// other use of fcntl(2) goes to the real one.
#include <dlfcn.h>
#include <fcntl.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>

namespace {

using Fcntl = int (*)(int, int, ...);

bool isRecordLock(int command) {
  switch (command) {
    case F_GETLK:
    case F_SETLK:
    case F_SETLKW:
    case F_OFD_GETLK:
    case F_OFD_SETLK:
    case F_OFD_SETLKW:
      return true;
    default:
      return false;
  }
}

int lockError() {
  const char* chosen = std::getenv("KIV_TEST_LOCK_ERRNO");
  return chosen != nullptr && *chosen != '\0' ? std::atoi(chosen) : ENOLCK;
}

int forward(const char* name, int fd, int command, void* argument) {
  if (isRecordLock(command)) {
    errno = lockError();
    return -1;
  }
  const auto real = reinterpret_cast<Fcntl>(::dlsym(RTLD_NEXT, name));
  if (real == nullptr) {
    errno = ENOSYS;
    return -1;
  }
  return real(fd, command, argument);
}

}  // namespace

// Every argument of fcntl is an int or a pointer, which the calling convention passes alike.
extern "C" int fcntl(int fd, int command, ...) {
  va_list arguments;
  va_start(arguments, command);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);
  return forward("fcntl", fd, command, argument);
}

extern "C" int fcntl64(int fd, int command, ...) {
  va_list arguments;
  va_start(arguments, command);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);
  return forward("fcntl64", fd, command, argument);
}
