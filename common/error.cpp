#include "error.h"

#include <cerrno>
#include <cstring>

#include "text.h"

namespace kiv {
namespace {

std::string failureText(std::string_view subject, std::string_view operation, std::string_view why) {
  std::string message;
  message.append(subject).append(": cannot ").append(operation);
  if (!why.empty()) message.append(": ").append(why);
  return message;
}

}  // namespace

Error::Error(ErrorKind kind, std::string_view subject, std::string_view operation, std::string_view why)
    : std::runtime_error(failureText(subject, operation, why)), kind_(kind) {}

namespace {

// The plain words of the causes a user of a printer can do something about; empty for the others.
const char* plainCause(int errnoValue, bool device) {
  switch (errnoValue) {
    case ENOENT:
      // A file is created when missing: what is missing is the folder it is to be in.
      return device ? "NO SUCH DEVICE" : "NO SUCH FOLDER";
    case ENODEV:
      return "NO SUCH DEVICE";
    case ENXIO:
      // A device whose printer is not there, or a named pipe that no program reads.
      return "THE PRINTER IS OFF OR NOTHING READS FROM IT";
    case EACCES:
    case EPERM:
      return "NO RIGHT TO WRITE THERE";
    case EROFS:
      return "THE DISK IS READ-ONLY";
    case ENOSPC:
      return "NO SPACE LEFT ON THE DISK";
    case EDQUOT:
      return "THE DISK QUOTA IS USED UP";
    case EFBIG:
      return "THE FILE SIZE LIMIT IS REACHED";
    case ETIMEDOUT:
      return "IT TAKES NOTHING : OFF LINE OR OUT OF PAPER?";
    case EPIPE:
      return "THE PROGRAM READING IT WENT AWAY";
    case EISDIR:
      return "IT IS A FOLDER";
    case ENOTDIR:
      return "A PART OF IT IS NOT A FOLDER";
    case EIO:
      return "THE DEVICE REPORTS A FAULT";
    case EBUSY:
      return "THE DEVICE IS BUSY";
    case ECONNREFUSED:
      return "NOTHING ANSWERS THERE";
    default:
      return "";
  }
}

}  // namespace

std::string systemCause(int errnoValue, CauseWords words) {
  if (words == CauseWords::kSystem) return std::strerror(errnoValue);
  const std::string plain = plainCause(errnoValue, words == CauseWords::kPlainOfDevice);
  return plain.empty() ? upperCase(std::strerror(errnoValue)) : plain;
}

Error systemError(std::string_view subject, std::string_view operation, int errnoValue, ErrorKind kind) {
  return Error(kind, subject, operation, systemCause(errnoValue));
}

void throwSystemError(std::string_view subject, std::string_view operation, int errnoValue, ErrorKind kind) {
  throw systemError(subject, operation, errnoValue, kind);
}

}  // namespace kiv
