// The setup reader on any setup.dat: the settings are the file's last line, the port its first
// four characters and the help mode its last, whatever the file holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "catalogue.h"
#include "frame.h"
#include "reference_lines.h"
#include "scratch_folder.h"
#include "system_file_system.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kiv::fuzz::enterScratchFolder("setup.dat");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kiv::fuzz::writeWholeFile("setup.dat", data, size);
  kiv::Files files(kiv::systemFileSystem());
  const kiv::SetupSettings settings = kiv::readSetup(files);
  const std::string last = kiv::fuzz::lastReferenceLine(std::string_view(reinterpret_cast<const char*>(data), size));
  if (settings.line != last) std::abort();
  const std::string_view port = settings.printerPort();
  if (port != std::string_view(last).substr(0, 4)) std::abort();
  const std::string_view help = settings.helpMode();
  if (last.empty() ? !help.empty() : help != std::string_view(last).substr(last.size() - 1)) std::abort();
  if (kiv::isPrinterPortName(port) && port.size() != 4) std::abort();
  return 0;
}
