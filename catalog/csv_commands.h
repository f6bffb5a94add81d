// `catalog export [FILE]` and `catalog import [--dry-run] FILE`: the CSV files from the shell,
// without the menu, under the folder lock as every program of the suite works.
#pragma once

#include <optional>

namespace kiv {

// The exit status of the command the arguments name; std::nullopt when they name none (the menu
// program then starts as usual).
std::optional<int> runCsvCommand(int argc, char** argv);

}  // namespace kiv
