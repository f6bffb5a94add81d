// The user's own choice of where each printer port leads, kept in one file of the user's
// configuration, $XDG_CONFIG_HOME/catalogue-suite/printers (~/.config/catalogue-suite/printers
// when the variable is unset, empty or not an absolute path). UTF-8 text, one line per port set:
//
//   # where the printouts go
//   LPT1 = cups:Office_Laser
//   COM1 = pdf:printouts
//
// a port name, "=", and a destination as the variables KIV_LPT1 ... KIV_COM2 take it (a path,
// cups:QUEUE, cups-text:QUEUE, cups-raw:QUEUE, pdf:FOLDER; relative to the data folder); blanks
// around both, blank lines and lines that begin with "#" are ignored; the last line of a port
// counts. The printers screen of the menu writes it; every program that names or opens a port
// reads it.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "printer_port_names.h"

namespace kiv {

// What the settings file said when it was read.
struct PrinterSettings {
  std::string file;  // where it is (or would be); empty when no folder of the user is known
  // The destination of each port, in the order of kPrinterPortNames; empty for a port not set.
  std::array<std::string, kPrinterPortNames.size()> destinations;
  // The first thing of the file the suite could not take, for the user: the file (in short, "~"
  // for the home folder) and the line not understood or why it cannot be read; empty when none.
  // The ports of lines not understood keep their defaults.
  std::string problem;

  const std::string& destinationOf(std::string_view port) const;
};

// The file's place by the XDG Base Directory rules; empty when neither XDG_CONFIG_HOME nor HOME
// names an absolute folder.
std::string printerSettingsFile();
// The path for the user's eyes: the home folder as "~".
std::string shownSettingsFile(const std::string& file);

// The settings the text gives (the file's problem words naming file as it stands).
PrinterSettings parsePrinterSettings(std::string_view text, const std::string& file);

// Reads the settings file through the settings' part of the file system. A missing file sets
// nothing and is no problem; one that cannot be read, is no plain file or is beyond any size a
// settings file has sets nothing and says so in problem. Never throws.
PrinterSettings readPrinterSettings();

// The text with the port leading to the destination: its lines (those not understood as well)
// replaced by one where the first of them stood, or the line added at the end; an empty
// destination removes them, the port going back to its default. Every other line stays as it
// was.
std::string withPortSetting(std::string_view text, std::string_view port, std::string_view destination);

// Sets the port in the settings file (an empty destination: back to the default), the folders
// made as needed (for the user alone), the file put in place as a new version; a link to the
// file stays and the file it leads to is replaced. Refuses to write over a file it cannot read,
// which would lose its lines. Throws Error (of kind kFile) in words that name the file.
void savePortSetting(std::string_view port, std::string_view destination);

}  // namespace kiv
