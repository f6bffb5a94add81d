// The machine's file system behind the seam (common/file_system.h), and the one each part of a
// program uses. This is the one file of platform/ that opens, renames, syncs or removes a file
// itself; every other file asks the seam.
#pragma once

#include "file_system.h"

namespace kiv {

// The real file system.
FileSystem& systemFileSystem();

// The parts of a program whose files the test hook can fail one at a time: the data folder's
// files, a printer port's file or device, the PDF printer's documents, the folder lock, the
// scripted console's screen files, the user's printer settings, the terminal's screen memory file
// handed down the chain, and the launcher's look-ups of programs.
enum class FilePart { kDataFolder, kPrinter, kPdf, kLock, kScreen, kSettings, kTerminalScreen, kLauncher };

// The file system of this process for the part: the real one; in builds with the test hook, the
// fault-injecting one when KIV_FAULT_AT=<k>[:<errno>] is set, for the part KIV_FAULT_IN names
// (data, printer, pdf, lock, screen, settings, terminal-screen or launcher; data when unset), its operations
// alone counted (KIV_FAULT_LOG names its log). The variables are read once and removed, so that
// only the first program of a chain is faulted.
FileSystem& processFileSystem(FilePart part = FilePart::kDataFolder);

// Removes the file at once, for the handler of a signal that ends the program:
// async-signal-safe, and never failing.
void removeFileInSignalHandler(const char* path) noexcept;

}  // namespace kiv
