// Starting the next program by name, and the clock.
#pragma once

#include <optional>
#include <string>

#include "platform_api.h"

namespace kiv {

// Looks a program up in the working directory first, then in the folder of the running
// program, and execs it with no arguments: the new program replaces this one, keeping its
// standard input (keys typed ahead) and the terminal.
class ProgramLauncher final : public Launcher {
 public:
  bool programExists(std::string_view name) override;
  [[noreturn]] void startProgram(std::string_view name) override;

  // The path the name reaches, if any.
  static std::optional<std::string> locate(std::string_view name);
};

// The current year from the system date; in the scripted console KIV_YEAR (four digits) may
// stand in for it.
class SystemClock final : public Clock {
 public:
  explicit SystemClock(bool scripted) : scripted_(scripted) {}
  int currentYear() override;

 private:
  bool scripted_;
};

}  // namespace kiv
