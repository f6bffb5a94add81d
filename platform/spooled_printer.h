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
  void send(std::string_view bytes) override;
  // Hands the printout over; on failure it is kept whole for the next try.
  void finishPrintout() override;
  // Drops the printout gathered so far, and whatever the destination began with it: no job, no
  // document.
  bool dropPrintout() noexcept override;
  // Drops a printout not handed over, as dropPrintout.
  void close() override;
  PrintoutReceipt receipt() const override { return receipt_; }
  bool printsAsItComes() const override { return false; }

 protected:
  // Throws PrinterFailure (nothing taken) when the destination cannot take a printout now.
  virtual void checkDestination() = 0;
  // Hands over the printout, the bytes of the printer stream up to and including the form feed's
  // line end. Throws Error when that fails.
  virtual void handOver(std::string_view printout) = 0;
  // Gives up what a failed hand-over may have left behind (a job created but not complete).
  virtual void abandon() noexcept {}

  // What the last hand-over made of the printout; handOver sets it.
  PrintoutReceipt receipt_;

 private:
  std::string printout_;
  bool checked_ = false;
};

}  // namespace kiv
