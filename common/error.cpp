/*
 * Builds the message of a failure and ties it to its kind; the errno forms first turn the number
 * into words and then take the same path.
 */
#include "error.h"

#include <cstring>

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

// The text strerror points to may be overwritten by a later call, so it is returned as a copy.
std::string systemCause(int errnoValue) { return std::strerror(errnoValue); }

Error systemError(std::string_view subject, std::string_view operation, int errnoValue, ErrorKind kind) {
  return Error(kind, subject, operation, systemCause(errnoValue));
}

void throwSystemError(std::string_view subject, std::string_view operation, int errnoValue, ErrorKind kind) {
  throw systemError(subject, operation, errnoValue, kind);
}

}  // namespace kiv
