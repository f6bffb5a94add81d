// The printout as the text a queue of the print service renders, and the deadline of a queue's
// check against a server that never answers.
#include "cups_printers.h"

#include <arpa/inet.h>
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace kiv {
namespace {

TEST(CupsText, EveryByteBecomesItsGlyphButTheLineAndPageEnds) {
  const struct {
    const char* label;
    std::string printout;
    std::string text;
  } cases[] = {
      {"box drawing", "\xC9\xCD\xBB\r\n\xBA\xB0\xB1\xB2\xDB\xBA\r\n\f\r\n", "╔═╗\r\n║░▒▓█║\r\n\f"},
      {"control bytes inside a line", std::string("A\x1B[2J\x07\x09\x00Z\r\n\f\r\n", 12), "A←[2J•○ Z\r\n\f"},
      {"letters beyond ASCII", "\x80\x81\x9C\xE1\xFB\r\n\f\r\n", "Çü£ß√\r\n\f"},
      {"a form feed inside the printout stays", "ONE\r\n\f\r\nTWO\r\n\f\r\n", "ONE\r\n\f\r\nTWO\r\n\f"},
      {"an empty printout", "\f\r\n", "\f"},
  };
  for (const auto& c : cases) EXPECT_EQ(printoutAsText(c.printout), c.text) << c.label;
}

TEST(CupsQueue, AServerThatTakesTheConnectionButNeverAnswersFailsTheCheckAtTheDeadline) {
  // A server reached by its address (looked up on a thread of its own, as any name is) that
  // listens but never answers: the check fails once the limit has passed, not a second or a
  // whole limit later as the library's own waits would make it.
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  cupsSetServer(("127.0.0.1:" + std::to_string(ntohs(address.sin_port))).c_str());
  CupsQueue queue("LPT1", "office", std::chrono::milliseconds(1000));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(queue.check(), PrinterFailure);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(seconds, 0.95);
  EXPECT_LT(seconds, 1.6);
  ::close(listener);
}

}  // namespace
}  // namespace kiv
