// The user's printer settings file: where it is, what its lines say, and a port set in it
// without losing the user's other lines.
#include "printer_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "error.h"
#include "harness.h"
#include "scratch_directory.h"

namespace kiv {
namespace {

using testing::ScratchDirectory;

// Sets (or with std::nullopt unsets) a variable for the test's time, putting back what it was.
class Variable {
 public:
  Variable(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* was = std::getenv(name)) was_ = was;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~Variable() {
    if (was_) {
      ::setenv(name_, was_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> was_;
};

TEST(PrinterSettings, TheFileIsWhereTheBaseDirectoryRulesPutIt) {
  const struct {
    std::optional<std::string> configHome;
    std::optional<std::string> home;
    std::string file;
  } cases[] = {
      {"/srv/config", "/home/ann", "/srv/config/catalogue-suite/printers"},
      {"/srv/config/", "/home/ann", "/srv/config/catalogue-suite/printers"},
      {"", "/home/ann", "/home/ann/.config/catalogue-suite/printers"},
      {std::nullopt, "/home/ann", "/home/ann/.config/catalogue-suite/printers"},
      // A relative path in the variable is ignored, as the rules say.
      {"config", "/home/ann", "/home/ann/.config/catalogue-suite/printers"},
      {std::nullopt, std::nullopt, ""},
      {std::nullopt, "", ""},
  };
  for (const auto& c : cases) {
    const Variable configHome("XDG_CONFIG_HOME", c.configHome);
    const Variable home("HOME", c.home);
    EXPECT_EQ(printerSettingsFile(), c.file) << c.configHome.value_or("(unset)") << " " << c.home.value_or("(unset)");
  }
  const Variable home("HOME", "/home/ann");
  EXPECT_EQ(shownSettingsFile("/home/ann/.config/catalogue-suite/printers"), "~/.config/catalogue-suite/printers");
  EXPECT_EQ(shownSettingsFile("/home/annex/printers"), "/home/annex/printers");
}

// Each port's last line counts; comments, blank lines and blanks around the parts are nothing;
// the first line the suite does not understand is named, and its port keeps its default.
TEST(PrinterSettings, LinesSetPortsAndTheFirstOneNotUnderstoodIsNamed) {
  const Variable home("HOME", "/home/ann");
  const struct {
    const char* label;
    std::string text;
    std::array<std::string, 4> destinations;
    std::string problem;
  } cases[] = {
      {"every form",
       "# where the printouts go\r\n\r\nLPT1 = cups:Office_Laser\r\n  LPT2=pdf:printouts  \n\tCOM1 =  /dev/usb/lp0\n"
       "COM2 = cups-raw:\n",
       {"cups:Office_Laser", "pdf:printouts", "/dev/usb/lp0", "cups-raw:"},
       ""},
      {"the last line of a port counts", "LPT1 = a.txt\nLPT1 = b.txt", {"b.txt", "", "", ""}, ""},
      {"a port in small letters", "lpt2 = b.txt\n", {"", "b.txt", "", ""}, ""},
      {"a name in UTF-8",
       "COM1 = Dr\xC3\xBC"
       "cke.txt\n",
       {"", "",
        "Dr\xC3\xBC"
        "cke.txt",
        ""},
       ""},
      {"no port", "LPT1 = a.txt\nPRN = b.txt\nLPT9 = c\n", {"a.txt", "", "", ""}, "LINE 2 IS NOT UNDERSTOOD"},
      {"no destination", "LPT1 =\n", {}, "LINE 1 IS NOT UNDERSTOOD"},
      {"a PDF folder without a name", "LPT1 = pdf:\n", {}, "LINE 1 IS NOT UNDERSTOOD"},
      {"no equals sign", "\n\nLPT1 cups:office\n", {}, "LINE 3 IS NOT UNDERSTOOD"},
      {"a control character", "LPT1 = a\x1b[2J\n", {}, "LINE 1 IS NOT UNDERSTOOD"},
      {"no UTF-8", "LPT1 = caf\xE9\n", {}, "LINE 1 IS NOT UNDERSTOOD"},
      {"empty", "", {}, ""},
  };
  for (const auto& c : cases) {
    const PrinterSettings settings = parsePrinterSettings(c.text, "/home/ann/.config/catalogue-suite/printers");
    EXPECT_EQ(settings.destinations, c.destinations) << c.label;
    EXPECT_EQ(settings.problem, c.problem.empty() ? "" : "~/.config/catalogue-suite/printers " + c.problem) << c.label;
  }
}

// Setting a port replaces its lines where the first of them stood, or adds one; the default
// takes them away; every other line stays as the user wrote it, one not understood too.
TEST(PrinterSettings, APortSetKeepsEveryOtherLine) {
  const struct {
    const char* label;
    std::string before;
    std::string port;
    std::string destination;
    std::string after;
  } cases[] = {
      {"a new file", "", "LPT2", "cups:office", "LPT2 = cups:office\n"},
      {"added after the others", "# mine\nLPT1 = a.txt\n", "COM1", "pdf:printouts",
       "# mine\nLPT1 = a.txt\nCOM1 = pdf:printouts\n"},
      {"replaced where it stood, a second line of it gone", "LPT1 = a\nLPT2 = b\n# x\nlpt1 = c\n", "LPT1", "d",
       "LPT1 = d\nLPT2 = b\n# x\n"},
      {"a line of the port not understood goes too", "LPT1 = pdf:\nCOM2 = q\n", "LPT1", "x.txt",
       "LPT1 = x.txt\nCOM2 = q\n"},
      {"another line not understood stays", "rubbish\nLPT1 = a\n", "LPT1", "", "rubbish\n"},
      {"a comment naming the port stays", "# LPT1 = old\nLPT1 = a\n", "LPT1", "", "# LPT1 = old\n"},
      {"the last line without its line end", "COM2 = q", "LPT1", "x", "COM2 = q\nLPT1 = x\n"},
      // A line kept keeps its carriage return too, which may be what makes it no setting.
      {"line ends as written", "# a\r\nCOM2 = =\r\r\n", "LPT1", "x", "# a\r\nCOM2 = =\r\r\nLPT1 = x\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(withPortSetting(c.before, c.port, c.destination), c.after) << c.label;
  }
}

class SettingsFileTest : public ::testing::Test {
 protected:
  SettingsFileTest() : configHome_("XDG_CONFIG_HOME", dir.file("config")), home_("HOME", dir.path()) {}
  std::string file() const { return dir.file("config/catalogue-suite/printers"); }

  ScratchDirectory dir{false};

 private:
  Variable configHome_;
  Variable home_;
};

// Saved into folders made for the user alone, then read back as the programs read it.
TEST_F(SettingsFileTest, ASavedPortIsReadBack) {
  EXPECT_EQ(readPrinterSettings().destinationOf("LPT2"), "");
  EXPECT_EQ(readPrinterSettings().problem, "") << "no file is no problem";
  savePortSetting("LPT2", "cups:office");
  savePortSetting("COM1", "pdf:printouts");
  EXPECT_EQ(dir.read("config/catalogue-suite/printers"), "LPT2 = cups:office\nCOM1 = pdf:printouts\n");
  struct stat st;
  ASSERT_EQ(::stat(dir.file("config/catalogue-suite").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(file().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0077, 0u);
  const PrinterSettings settings = readPrinterSettings();
  EXPECT_EQ(settings.destinationOf("LPT2"), "cups:office");
  EXPECT_EQ(settings.destinationOf("COM1"), "pdf:printouts");
  EXPECT_EQ(settings.problem, "");
  savePortSetting("LPT2", "");
  EXPECT_EQ(dir.read("config/catalogue-suite/printers"), "COM1 = pdf:printouts\n");
  EXPECT_TRUE(testing::temporaryFiles(dir.file("config/catalogue-suite")).empty());
}

// What a change killed while it was written left beside the file goes with the next change; a
// file of another name stays.
TEST_F(SettingsFileTest, TheNextChangeClearsWhatAKilledOneLeft) {
  std::filesystem::create_directories(dir.file("config/catalogue-suite"));
  dir.write("config/catalogue-suite/printers~kiv-a1B2c3", "LPT1 = half");
  dir.write("config/catalogue-suite/notes~kiv-a1B2c3", "the user's");
  savePortSetting("LPT1", "x.txt");
  EXPECT_EQ(testing::temporaryFiles(dir.file("config/catalogue-suite")), std::vector<std::string>{"notes~kiv-a1B2c3"});
  EXPECT_EQ(dir.read("config/catalogue-suite/printers"), "LPT1 = x.txt\n");
}

// A settings file kept elsewhere through a link (a folder of the user's own settings): the file
// the link leads to gets the new version, and the link stays.
TEST_F(SettingsFileTest, ALinkToTheFileStays) {
  std::filesystem::create_directories(dir.file("config/catalogue-suite"));
  std::filesystem::create_directories(dir.file("dotfiles"));
  dir.write("dotfiles/printers", "# kept in git\n");
  std::filesystem::create_symlink(dir.file("dotfiles/printers"), file());
  savePortSetting("COM2", "/dev/usb/lp0");
  EXPECT_TRUE(std::filesystem::is_symlink(file()));
  EXPECT_EQ(dir.read("dotfiles/printers"), "# kept in git\nCOM2 = /dev/usb/lp0\n");
}

// A file the suite cannot read, or no plain file, sets nothing, says so, and is never written
// over; a named pipe does not hold the reading up.
TEST_F(SettingsFileTest, AFileThatCannotBeReadIsNamedAndKept) {
  std::filesystem::create_directories(dir.file("config/catalogue-suite"));
  ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);
  PrinterSettings settings = readPrinterSettings();
  EXPECT_EQ(settings.problem, "~/config/catalogue-suite/printers IS NOT A PLAIN FILE");
  EXPECT_EQ(settings.destinationOf("LPT1"), "");
  EXPECT_THROW(savePortSetting("LPT1", "a.txt"), Error);
  std::filesystem::remove(file());

  dir.write("config/catalogue-suite/printers", std::string(70 * 1024, '#'));
  EXPECT_EQ(readPrinterSettings().problem, "~/config/catalogue-suite/printers IS TOO LARGE TO BE PRINTER SETTINGS");
  std::filesystem::remove(file());

  dir.write("config/catalogue-suite/printers", "LPT1 = cups:office\n");
  ::chmod(file().c_str(), 0);
  if (::access(file().c_str(), R_OK) == 0) GTEST_SKIP() << "the tests run as root, who reads any file";
  settings = readPrinterSettings();
  EXPECT_EQ(settings.problem, "~/config/catalogue-suite/printers CANNOT BE READ : PERMISSION DENIED");
  EXPECT_EQ(settings.destinationOf("LPT1"), "");
  EXPECT_THROW(savePortSetting("LPT1", "a.txt"), Error);
  ::chmod(file().c_str(), 0600);
  EXPECT_EQ(dir.read("config/catalogue-suite/printers"), "LPT1 = cups:office\n");
}

}  // namespace
}  // namespace kiv
