// The printer channel of a module: the port the setup names, the lines sent to it as steps of
// the failure policy, and where a retry takes up a send the printer failed.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform_api.h"
#include "printer_port_names.h"
#include "steps.h"

namespace kiv {

// What became of lines sent. No failure: the printer has them; or it lost the whole printout (a
// pipe whose reader went away) and the user has had the step retried, so the printout is to be
// sent again from its first line; or the user stopped the printout while the printer worked on it.
enum class Sent { kTaken, kPrintoutLost, kStopped };

class PrinterChannel {
 public:
  PrinterChannel(StepRunner& steps, PrinterPorts& ports) : steps_(steps), ports_(ports) {}
  PrinterChannel(const PrinterChannel&) = delete;
  PrinterChannel& operator=(const PrinterChannel&) = delete;

  // The port named opens when the first bytes are sent. A name that is none of the four gives
  // no channel: every send through it fails.
  void open(std::string_view port);
  // Sends whole lines, each ended by CR LF, as one step; the printer tells progress of the lines
  // it takes and asks it whether to go on. After a failure the lines the printer took stay sent,
  // and the retry goes on where the printer says: from the first byte not taken when the port
  // stayed open, from the start of the line it failed in when the port was closed; when the
  // printer lost the printout, the retry sends nothing and returns kPrintoutLost instead. When
  // progress says not to go on, kStopped: a printer that prints as the bytes come has ended the
  // line it was in.
  [[nodiscard]] Sent sendLines(std::string_view lines, PrintoutProgress& progress);
  // The form feed with its CR LF, then the printout handed over (a queue's job, a document), as
  // steps: a hand-over that fails is done again in full, the form feed is not sent twice. The
  // hand-over tells progress of the lines it takes only now (a document's, as it lays them on
  // pages) and may be stopped (kStopped, nothing handed over). When the printer lost the
  // printout, nothing is handed over and kPrintoutLost is returned.
  [[nodiscard]] Sent endPrintout(PrintoutProgress& progress);
  // The user stopped the printout: a queue or document destination hands none of it over; a
  // printer that prints the bytes as they come gets the form feed with its CR LF after the lines
  // it has, as a step, so the paper comes out. A printout of which nothing was sent gets nothing.
  void stopPrintout();
  // Closes the port as a step (armed, a failure shows the prompt); a printout not handed over
  // is dropped.
  void close();

  // What the setup named, a port or not.
  const std::string& named() const { return named_; }
  // The lines the printer has taken of the printout under way (0 once it is handed over or
  // begins again from its first line).
  long long linesTaken() const { return linesTaken_; }
  // Whether the printer prints lines as they come, so that those it took are on paper even when
  // the printout goes no further; a queue or document destination gathers them first.
  bool printsAsItComes() const { return device_ && device_->printsAsItComes(); }
  // Where the port leads, as far as its printer can tell before a printout is handed over.
  PortDestination destination() const { return device_ ? device_->receipt().destination : PortDestination{}; }
  // What became of the last printout handed over by endPrintout, if one was.
  const std::optional<PrintoutReceipt>& receipt() const { return receipt_; }
  // What keeps the user's printer settings from counting; empty when nothing does.
  std::string settingsProblem() const { return ports_.settingsProblem(); }

 private:
  StepRunner& steps_;
  PrinterPorts& ports_;
  std::unique_ptr<PrinterDevice> device_;
  bool begun_ = false;  // bytes of the printout have been sent since the last one ended
  std::string named_;  // what the setup names, a port or not
  long long linesTaken_ = 0;
  std::optional<PrintoutReceipt> receipt_;
};

}  // namespace kiv
