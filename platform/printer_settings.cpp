#include "printer_settings.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "cp437.h"
#include "destination_form.h"
#include "error.h"
#include "files.h"
#include "new_version.h"
#include "steps.h"
#include "system_file_system.h"
#include "text.h"

namespace kiv {
namespace {

// Far beyond four lines and their comments: a larger file is no settings file of the suite, and
// is not read into memory.
constexpr std::size_t kLargestFile = 64 * 1024;

std::string absoluteFolderIn(const char* variable) {
  const char* value = std::getenv(variable);
  // The XDG rules: a relative path in the variable is ignored.
  if (value == nullptr || value[0] != '/') return {};
  std::string folder = value;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// What a line may hold around its words and its equals sign.
constexpr std::string_view kLineBlanks = " \t";

// A port named in the settings file, in small letters or capitals.
std::size_t portIndex(std::string_view name) { return printerPortIndex(upperCase(name)); }

// The port a line sets and the destination, or nothing when the line is no setting the suite
// understands. A destination is UTF-8 without control characters; a PDF folder needs a name.
struct Setting {
  std::size_t port;
  std::string_view destination;
};
std::optional<Setting> settingOf(std::string_view line) {
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  const std::size_t port = portIndex(trimmed(line.substr(0, equals), kLineBlanks));
  const std::string_view destination = trimmed(line.substr(equals + 1), kLineBlanks);
  const DestinationForm form = formOf(destination);
  if (port == kPrinterPortNames.size() || destination.empty() ||
      (form.kind == DestinationKind::kPdfFolder && form.name.empty())) {
    return std::nullopt;
  }
  const std::optional<std::u32string> characters = decodeUtf8(destination);
  if (!characters) return std::nullopt;
  for (const char32_t c : *characters) {
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) return std::nullopt;
  }
  return Setting{port, destination};
}

// Calls each(number, line, whole) for every line of the text: the line without its line end (LF
// or CR LF), and the whole line as it stands, line end included.
template <typename Each>
void forEachLine(std::string_view text, Each each) {
  int number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view whole = text.substr(0, end == std::string_view::npos ? end : end + 1);
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    each(++number, line, whole);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

bool isIgnored(std::string_view line) {
  const std::string_view content = trimmed(line, kLineBlanks);
  return content.empty() || content.front() == '#';
}

// The whole file, or the problem that keeps it from being read (empty text and no problem when
// it is missing).
struct Reading {
  std::string text;
  bool found = false;
  std::string problem;
};

Reading readSettingsFile(FileSystem& fs, const std::string& file) {
  Reading reading;
  const std::string shown = shownSettingsFile(file);
  // A named pipe is opened without waiting for a writer, and then refused as no plain file.
  const int fd = fs.open(file, Open::kRead | Open::kNonBlocking | Open::kNoControllingTerminal, 0);
  if (fd < 0) {
    if (errno != ENOENT && errno != ENOTDIR)
      reading.problem = shown + " CANNOT BE READ : " + upperCase(systemCause(errno));
    return reading;
  }
  reading.found = true;
  FileStatus st;
  if (fs.fileStatus(fd, st) != 0 || !st.isPlain()) {
    reading.problem = shown + " IS NOT A PLAIN FILE";
  } else if (static_cast<std::size_t>(st.size) > kLargestFile) {
    reading.problem = shown + " IS TOO LARGE TO BE PRINTER SETTINGS";
  } else {
    char block[4096];
    for (;;) {
      const long n = fs.read(fd, block, sizeof block);
      if (n == 0) break;
      if (n < 0) {
        reading.problem = shown + " CANNOT BE READ : " + upperCase(systemCause(errno));
        break;
      }
      reading.text.append(block, static_cast<std::size_t>(n));
      if (reading.text.size() > kLargestFile) {
        reading.problem = shown + " IS TOO LARGE TO BE PRINTER SETTINGS";
        break;
      }
    }
  }
  fs.close(fd);
  if (!reading.problem.empty()) reading.text.clear();
  return reading;
}

// The words for a failed stage of a new version of the settings file.
constexpr NewVersion::StageWords kSettingsStageWords =
    NewVersion::usualStageWords("write its new version", "put its new version in place");

[[noreturn]] void refuse(const std::string& file, std::string_view operation, int errnoValue) {
  throwSystemError(file, operation, errnoValue, ErrorKind::kFile);
}

// The folder and those above it that are missing, made for the user alone, as the XDG rules ask
// of a configuration folder.
void makeFolders(FileSystem& fs, const std::string& folder) {
  FileStatus st;
  if (folder.empty() || fs.status(folder, st) == 0) return;
  const std::size_t slash = folder.rfind('/');
  if (slash != std::string::npos && slash > 0) makeFolders(fs, folder.substr(0, slash));
  if (fs.makeFolder(folder, 0700) != 0 && errno != EEXIST) refuse(folder, "make the folder", errno);
}

}  // namespace

const std::string& PrinterSettings::destinationOf(std::string_view port) const {
  static const std::string none;
  const std::size_t index = printerPortIndex(port);
  return index < destinations.size() ? destinations[index] : none;
}

std::string printerSettingsFile() {
  std::string folder = absoluteFolderIn("XDG_CONFIG_HOME");
  if (folder.empty()) {
    const std::string home = absoluteFolderIn("HOME");
    if (home.empty()) return {};
    folder = home == "/" ? "/.config" : home + "/.config";
  }
  return folder + "/catalogue-suite/printers";
}

std::string shownSettingsFile(const std::string& file) {
  // A name from the environment: its control bytes as visible escapes.
  const std::string home = absoluteFolderIn("HOME");
  if (home.size() > 1 && file.starts_with(home + "/")) return visibleText("~" + file.substr(home.size()));
  return visibleText(file);
}

PrinterSettings parsePrinterSettings(std::string_view text, const std::string& file) {
  PrinterSettings settings;
  settings.file = file;
  forEachLine(text, [&](int number, std::string_view line, std::string_view) {
    if (isIgnored(line)) return;
    if (const std::optional<Setting> setting = settingOf(line)) {
      settings.destinations[setting->port] = std::string(setting->destination);
    } else if (settings.problem.empty()) {
      settings.problem = shownSettingsFile(file) + " LINE " + std::to_string(number) + " IS NOT UNDERSTOOD";
    }
  });
  return settings;
}

PrinterSettings readPrinterSettings() {
  const std::string file = printerSettingsFile();
  if (file.empty()) return {};
  Reading reading = readSettingsFile(processFileSystem(FilePart::kSettings), file);
  PrinterSettings settings = parsePrinterSettings(reading.text, file);
  if (!reading.problem.empty()) settings.problem = reading.problem;
  return settings;
}

std::string withPortSetting(std::string_view text, std::string_view port, std::string_view destination) {
  const std::size_t index = portIndex(port);
  std::string out;
  bool placed = destination.empty();
  const std::string setting = std::string(port) + " = " + std::string(destination) + "\n";
  forEachLine(text, [&](int, std::string_view line, std::string_view whole) {
    // A line of the port, understood or not (a port named by mistake, a queue spelt wrong), goes.
    const std::size_t equals = line.find('=');
    const bool ofThePort = !isIgnored(line) && equals != std::string_view::npos &&
                           portIndex(trimmed(line.substr(0, equals), kLineBlanks)) == index;
    if (!ofThePort) {
      // Byte for byte as the user wrote it, its line end too.
      out.append(whole);
      if (!whole.ends_with('\n')) out.push_back('\n');
    } else if (!placed) {
      out.append(setting);
      placed = true;
    }
  });
  if (!placed) out.append(setting);
  return out;
}

void savePortSetting(std::string_view port, std::string_view destination) {
  const std::string file = printerSettingsFile();
  if (file.empty()) {
    throw Error(ErrorKind::kFile, "printer settings", "be kept", "neither XDG_CONFIG_HOME nor HOME names a folder");
  }
  FileSystem& fs = processFileSystem(FilePart::kSettings);
  const Reading reading = readSettingsFile(fs, file);
  if (!reading.problem.empty()) {
    throw Error(ErrorKind::kFile, file, "be changed", "it cannot be read, and its lines would be lost");
  }
  // The user's file may be a link into a folder of the user's own settings: that file is
  // replaced, and the link stays.
  std::string target = file;
  FileStatus st;
  if (fs.linkStatus(file, st) == 0 && st.isLink()) {
    const std::optional<std::string> followed = fs.followLinks(file);
    if (!followed) refuse(file, "follow the link", errno);
    target = *followed;
  }
  // Where it replaces a file, the file's permissions go on; a new one is the user's alone.
  const unsigned mode = reading.found && fs.status(target, st) == 0 ? st.permissions : 0600;
  makeFolders(fs, target.substr(0, target.rfind('/')));

  const std::string text = withPortSetting(reading.text, port, destination);
  // What a killed change of the settings left beside the file goes first (only this user's, and
  // only what no running writer holds).
  const std::size_t slash = target.rfind('/');
  const std::string stem = target.substr(slash + 1);
  removeStrayTemporaryFilesIn(fs, target.substr(0, slash), [&](std::string_view name) { return name == stem; });
  NewVersion version(fs, userFileFailure(file, kSettingsStageWords));
  version.create(target, mode);
  std::string_view unwritten = text;
  version.write(unwritten);
  // No failure policy: the printers screen tells a failure and goes on.
  StepRunner steps;
  version.commit(steps);
}

}  // namespace kiv
