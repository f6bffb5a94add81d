// What a signal that ends a program must not leave behind: the temporary file of a replacement
// in progress (the old file stays as it was).
#pragma once

namespace kiv {

// Installs handlers for SIGINT, SIGTERM, SIGHUP, SIGQUIT and the crash signals that remove the
// temporary files in progress and then end the program by the signal as before. Install them
// first: the terminal's own handlers, installed after, hand each signal on to these. A signal
// the program was started to ignore stays ignored.
void removeTemporaryFilesOnEndingSignals();

}  // namespace kiv
