// The command line of every program: --help and --version answer on standard output without
// starting the console, anything else is refused. The chain itself starts programs with no
// arguments.
#include <gtest/gtest.h>

#include <algorithm>

#include "harness.h"
#include "scratch_directory.h"

namespace kiv::testing {
namespace {

// Both ways a program can be started: with the scripted console, which would leave a screen
// file, and as from a shell whose standard input is no terminal, where starting the console
// would fail.
RunResult runWith(const ScratchDirectory& dir, const std::string& program, std::vector<std::string> arguments,
                  bool scripted) {
  RunOptions options;
  options.arguments = std::move(arguments);
  options.scripted = scripted;
  return runProgram(dir, program, options);
}

TEST(CommandLine, HelpAndVersionAnswerWithoutStartingTheConsole) {
  for (const std::string program : kSuitePrograms) {
    for (const bool scripted : {true, false}) {
      ScratchDirectory dir;
      const RunResult help = runWith(dir, program, {"--help"}, scripted);
      EXPECT_EQ(help.exitStatus, 0) << program << help.standardError;
      EXPECT_EQ(help.standardError, "") << program;
      EXPECT_TRUE(help.standardOutput.starts_with("Usage: " + program + " [-h | --help | --version]\n\n"))
          << help.standardOutput;
      // -h is the short form of the same answer.
      const RunResult shortHelp = runWith(dir, program, {"-h"}, scripted);
      EXPECT_EQ(shortHelp.exitStatus, 0) << program << shortHelp.standardError;
      EXPECT_EQ(shortHelp.standardOutput, help.standardOutput) << program;
      EXPECT_EQ(shortHelp.standardError, "") << program;
      // Every form a port can be mapped to, and the keys that stop a printout.
      for (const char* told : {"KIV_LPT1", "KIV_COM2", "  cups:QUEUE ", "  cups: ", "  cups-text:QUEUE ",
                               "  cups-raw:QUEUE ", "  pdf:FOLDER ", "  a path ", "Escape or X stops the printout"}) {
        EXPECT_NE(help.standardOutput.find(told), std::string::npos) << program << ": " << told;
      }
      EXPECT_NE(help.standardOutput.find("Exit status: 0 when it ends normally, 1 after an error"), std::string::npos)
          << help.standardOutput;
      EXPECT_EQ(help.standardOutput.find('\x1b'), std::string::npos) << program << ": no terminal output";
      EXPECT_NE(help.standardOutput.find("KIV_SCREEN_PLACE=top-left keeps it"), std::string::npos) << program;
      EXPECT_NE(help.standardOutput.find("KIV_COLOURS=exact or KIV_COLOURS=terminal chooses"), std::string::npos)
          << help.standardOutput;
      if (program == "catalog" || program == "kiv-i") {
        // The product help mode is told where it is chosen and where it is used.
        EXPECT_NE(help.standardOutput.find("product help mode"), std::string::npos) << program;
      }
      if (program == "catalog") {
        // The keys of the record editor's search.
        EXPECT_NE(help.standardOutput.find("back with Up or PgUp"), std::string::npos) << help.standardOutput;
      }
      if (program != "catalog") {
        // A module says that the menu starts it and that it is not for running on its own.
        std::string flowing = help.standardOutput;
        std::replace(flowing.begin(), flowing.end(), '\n', ' ');
        EXPECT_NE(flowing.find("menu program catalog starts"), std::string::npos) << help.standardOutput;
        EXPECT_NE(help.standardOutput.find("Start catalog there instead of running " + program + " on its own.\n"),
                  std::string::npos)
            << help.standardOutput;
      }

      const RunResult version = runWith(dir, program, {"--version"}, scripted);
      EXPECT_EQ(version.exitStatus, 0) << program << version.standardError;
      EXPECT_TRUE(version.standardOutput.starts_with(program + " (manufacturers' catalogue suite) "))
          << version.standardOutput;
      EXPECT_EQ(version.standardOutput.find('\n'), version.standardOutput.size() - 1) << version.standardOutput;
      EXPECT_EQ(version.standardError, "");

      EXPECT_FALSE(dir.exists("screen.txt")) << program << ": the console was started";
      EXPECT_FALSE(dir.exists("catalog.dat")) << program << ": the module's steps ran";
    }
  }
}

TEST(CommandLine, AnyOtherArgumentIsRefusedWithStatusOne) {
  const struct {
    const char* program;
    std::vector<std::string> arguments;
    const char* message;
  } cases[] = {
      {"catalog", {"--frobnicate"}, "catalog: unexpected argument '--frobnicate' (try 'catalog --help')\n"},
      {"catalog", {"-x"}, "catalog: unexpected argument '-x' (try 'catalog --help')\n"},
      {"kiv-g", {"-h", "-h"}, "kiv-g: unexpected argument '-h' (try 'kiv-g --help')\n"},
      {"kiv-e", {"catalog.dat"}, "kiv-e: unexpected argument 'catalog.dat' (try 'kiv-e --help')\n"},
      {"kiv-e", {"--help", "more"}, "kiv-e: unexpected argument 'more' (try 'kiv-e --help')\n"},
      {"kiv-f", {""}, "kiv-f: unexpected argument '' (try 'kiv-f --help')\n"},
      // A window title set, the bell, the screen cleared: echoed, nothing of it may act.
      {"kiv-e",
       {"\x1b]0;PWNED\x07\x1b[2J\r\n"},
       "kiv-e: unexpected argument '\\e]0;PWNED\\x07\\e[2J\\x0d\\x0a' (try 'kiv-e --help')\n"},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir;
    const RunResult run = runWith(dir, c.program, c.arguments, true);
    EXPECT_EQ(run.exitStatus, 1) << c.message;
    EXPECT_EQ(run.standardError, c.message);
    EXPECT_EQ(run.standardOutput, "");
    EXPECT_FALSE(dir.exists("screen.txt")) << c.message;
    EXPECT_FALSE(dir.exists("catalog.bak")) << c.message;
  }
}

}  // namespace
}  // namespace kiv::testing
