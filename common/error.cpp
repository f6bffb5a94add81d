#include "error.h"

#include <cstring>

namespace kiv {

void throwSystemError(std::string_view subject, std::string_view operation, int errnoValue) {
  std::string message;
  message.append(subject).append(": cannot ").append(operation).append(": ");
  message.append(std::strerror(errnoValue));
  throw Error(message);
}

}  // namespace kiv
