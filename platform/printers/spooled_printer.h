// A printer that takes a printout whole: a queue of the print service or a folder of PDF
// documents. The bytes are gathered in memory and handed over at the end of the printout; the
// destination is checked when the first bytes of a printout are sent, so that a missing queue or
// folder shows the printer-error prompt before the figure runs.
#pragma once

#include <string>
#include <string_view>

#include "platform_api.h"

namespace kiv {

class SpooledPrinter : public PrinterDevice {
 public:
  // The first bytes of a printout check the destination first; a failed check takes nothing.
  // The lines count as taken as they are gathered, unless the hand-over lays them on pages.
  void send(std::string_view bytes, PrintoutProgress& progress) override;
  // Hands the printout over; on failure, or when it is stopped, it is kept whole for the next
  // try.
  void finishPrintout(PrintoutProgress& progress) override;
  // Drops the printout gathered so far, and whatever the destination began with it: no job, no
  // document.
  bool dropPrintout() noexcept override;
  // Drops a printout not handed over, as dropPrintout.
  void close() override;
  PrintoutReceipt receipt() const override { return receipt_; }
  bool printsAsItComes() const override { return false; }

 protected:
  // Throws PrinterFailure (nothing taken) when the destination cannot take a printout now; tells
  // progress what the user should know of the printout to come.
  virtual void checkDestination(PrintoutProgress& progress) = 0;
  // Whether the hand-over makes pages of the printout, telling progress of the lines as it lays
  // them out, so that the figure follows the making rather than the gathering.
  virtual bool laysOutPages() const { return false; }
  // Hands over the printout, the bytes of the printer stream up to and including the form feed's
  // line end, asking progress whether to go on as it works. Throws Error when that fails, and
  // PrintoutStopped.
  virtual void handOver(std::string_view printout, PrintoutProgress& progress) = 0;
  // Gives up what a failed or stopped hand-over may have left behind (a job created but not
  // complete).
  virtual void abandon() noexcept {}

  // What the last hand-over made of the printout; handOver sets it.
  PrintoutReceipt receipt_;

 private:
  std::string printout_;
  bool checked_ = false;
};

}  // namespace kiv
