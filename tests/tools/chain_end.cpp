// kiv-test-end: a program of the suite that does nothing but end the chain the way kiv-f does,
// so that tests can check which terminal settings the end of a chain restores.
#include "module_main.h"

int main() {
  return kiv::runModule("kiv-test-end", [](kiv::Frame& frame) { frame.exitToSystem(); });
}
