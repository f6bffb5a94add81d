// Starting the next program by name.
#pragma once

#include <optional>
#include <string>

#include "platform_api.h"

namespace kiv {

// Looks a program up in the folders of KIV_PROGRAM_PATH (a colon-separated list of absolute
// folders, for tests and special setups) first, then beside the running program, then in the
// installed suite's folders (the modules' own folder, and the folder of `catalog`); never in the
// working directory. Execs it with no arguments: the new program replaces this one, keeping its
// standard input (keys typed ahead), the terminal and the folder's lock.
class ProgramLauncher final : public Launcher {
 public:
  bool programExists(std::string_view name) override;
  [[noreturn]] void startProgram(std::string_view name) override;
  void handDownMenuNotice(std::string_view words) override;

  // The path the name reaches, if any.
  static std::optional<std::string> locate(std::string_view name);
};

}  // namespace kiv
