// kiv-test-pdf: the printer stream on standard input made into the PDF document a pdf: folder
// gets, on standard output, so that tests can look at the document that a font setup
// (FONTCONFIG_FILE) or a paper setup (PAPERSIZE, PAPERCONF, LC_PAPER) gives in a process of its
// own. With an argument, the paper is that standard media name ("na_letter_8.5x11in") instead.
// A failure is reported on standard error, exit status 1.
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "error.h"
#include "paper_size.h"
#include "pdf_printer.h"

int main(int argc, char** argv) {
  const std::string printout{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
  try {
    kiv::PaperChoice paper = kiv::systemPaper();
    if (argc > 1) {
      const auto media = kiv::paperOfMedia(argv[1]);
      if (!media) throw kiv::Error(kiv::ErrorKind::kPrinter, std::string("no such media: ") + argv[1]);
      paper = {*media, ""};
    }
    const std::string document = kiv::printoutAsPdf(printout, kiv::fittedPaper(paper).paper);
    std::cout << document << std::flush;
    return std::cout ? 0 : 1;
  } catch (const kiv::Error& error) {
    std::cerr << "kiv-test-pdf: " << error.what() << '\n';
    return 1;
  }
}
