// Errors of the suite. File and device operations throw; the frame decides what a failure means.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace kiv {

// A failure that ends the module with a report, unless a printing module has armed its
// printer-error handling. what() reads "<subject>: <what failed>: <why>".
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Turns errno into an Error naming the file (or device) and the operation, e.g.
// "catalog.dat: cannot open for reading: Is a directory". The one place errno becomes text.
[[noreturn]] void throwSystemError(std::string_view subject, std::string_view operation, int errnoValue);

}  // namespace kiv
