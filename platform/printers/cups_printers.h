// Printers on a queue of the print service (CUPS), reached through its C library at the server
// CUPS_SERVER or the client's configuration names. Each printout is one job, submitted at its
// form feed. cups:QUEUE sends the printout as the PDF document a pdf: folder gets, on the queue's
// default paper, so that its pages are the same whatever printer the queue has; cups-text:QUEUE
// sends it as UTF-8 text for the service to lay out itself; cups-raw:QUEUE sends its bytes
// unchanged, for a printer that takes the text itself. An empty queue name means the user's
// default queue.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "destination_form.h"
#include "paper_size.h"
#include "print_service.h"
#include "spooled_printer.h"

namespace kiv {

// The printout as UTF-8 text: every byte becomes the character of its code page 437 glyph (box
// drawing, and a control byte inside a line too), except carriage return, line feed and form
// feed; the line end after the final form feed goes, since it would start a blank page.
std::string printoutAsText(std::string_view printout);

// One queue of the print service. Each check and each submission gives up when the server has
// not answered within the limit, counted from its start, the lookup of the server's name
// included (the library would otherwise wait for minutes).
class CupsQueue {
 public:
  CupsQueue(std::string port, std::string queue, std::chrono::milliseconds answerLimit);
  // Throws PrinterFailure (nothing taken) when the server does not answer, the queue is unknown
  // or it accepts no jobs. A paused queue accepts jobs: they wait there.
  void check();
  // Submits one job of one document in the format, within one answer limit in all. What a
  // failed submission left is settled first: its job, had the server taken the whole document,
  // counts as this one; else it is cancelled, and so is an empty job that a request without an
  // answer made. Asks progress whether to go on as the document goes; throws PrintoutStopped when
  // not, the job left incomplete for cancelIncompleteJob. Throws Error when the server refuses or
  // does not answer.
  void submit(std::string_view document, const char* format, PrintoutProgress& progress);
  // Cancels what a failed submission left on the queue, if anything; failures are ignored.
  void cancelIncompleteJob() noexcept;
  // The queue's default media (media-default) as the last check found it; this machine's paper
  // when the queue names none that has a size.
  PaperChoice paper() const;
  // The queue the last check found (the default queue's name for the default), and the job of
  // the last submission that the server took whole; 0 when none.
  const std::string& resolved() const { return resolved_; }
  int lastJob() const { return lastJob_; }

  // Where a request goes, for the failure that ends it.
  using Place = PrintServicePlace;

 private:
  using Deadline = std::chrono::steady_clock::time_point;
  Place place() const { return {subject_, port_, destination_}; }
  // Throws PrinterFailure (nothing taken) of kind kPrintService: "<subject>: cannot <operation>:
  // <why>", the cause for the user.
  [[noreturn]] void fail(std::string_view operation, std::string_view why, std::string cause) const;
  std::string queueUri(const std::string& name) const;
  void checkBy(Deadline deadline);
  // True when the last failed submission's job turns out to have been taken whole. Throws
  // PrinterFailure when the server cannot say.
  bool settleFailedSubmission(Deadline deadline);

  std::string port_;
  std::string queue_;  // as the port names it; empty for the default queue
  PortDestination destination_;
  std::string subject_;
  std::string resolved_;  // the queue the last check found
  std::string media_;     // its default media, "" when it has none
  std::chrono::milliseconds answerLimit_;
  int incompleteJob_ = 0;
  int lastJob_ = 0;
  bool unansweredCreation_ = false;  // a request to create a job got no answer
};

// A printer on a queue: the queue is checked when a printout begins, and a job the printer left
// incomplete is cancelled when the port closes.
class CupsPrinter : public SpooledPrinter {
 public:
  // kind is the destination's form: a queue for PDF, text or raw jobs.
  CupsPrinter(std::string port, std::string queue, std::chrono::milliseconds answerLimit, DestinationKind kind)
      : queue_(std::move(port), std::move(queue), answerLimit), kind_(kind) {}

 protected:
  void checkDestination(PrintoutProgress&) override { queue_.check(); }
  void abandon() noexcept override { queue_.cancelIncompleteJob(); }
  // The receipt of the job just submitted, on the queue it went to.
  void noteJob(long long pages);

  CupsQueue queue_;
  DestinationKind kind_;
};

// cups:QUEUE, the printout as a PDF document (application/pdf) sized for the queue's paper, or
// A4 when its pages do not fit on that.
class CupsPdfPrinter final : public CupsPrinter {
 public:
  CupsPdfPrinter(std::string port, std::string queue, std::chrono::milliseconds answerLimit)
      : CupsPrinter(std::move(port), std::move(queue), answerLimit, DestinationKind::kPdfJobs) {}

 private:
  // The queue's check, and its paper chosen; the user told when it is not the queue's.
  void checkDestination(PrintoutProgress& progress) override;
  bool laysOutPages() const override { return true; }
  void handOver(std::string_view printout, PrintoutProgress& progress) override;

  PaperSize paper_;
};

// cups-text:QUEUE, the printout as UTF-8 text.
class CupsTextPrinter final : public CupsPrinter {
 public:
  CupsTextPrinter(std::string port, std::string queue, std::chrono::milliseconds answerLimit)
      : CupsPrinter(std::move(port), std::move(queue), answerLimit, DestinationKind::kTextJobs) {}

 private:
  void handOver(std::string_view printout, PrintoutProgress& progress) override;
};

// cups-raw:QUEUE, the bytes unchanged.
class CupsRawPrinter final : public CupsPrinter {
 public:
  CupsRawPrinter(std::string port, std::string queue, std::chrono::milliseconds answerLimit)
      : CupsPrinter(std::move(port), std::move(queue), answerLimit, DestinationKind::kRawJobs) {}

 private:
  void handOver(std::string_view printout, PrintoutProgress& progress) override;
};

}  // namespace kiv
