#include "error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace kiv {
namespace {

TEST(Error, SaysSubjectOperationAndCauseInOneForm) {
  const struct {
    Error error;
    ErrorKind kind;
    const char* message;
  } cases[] = {
      {Error(ErrorKind::kLock, "catalog.lck", "lock", "not a regular file"), ErrorKind::kLock,
       "catalog.lck: cannot lock: not a regular file"},
      // Nothing more to say than what could not be done.
      {Error(ErrorKind::kProgramStart, "kiv-e", "start", ""), ErrorKind::kProgramStart, "kiv-e: cannot start"},
      // errno in the system's words; a file's unless the kind says otherwise.
      {systemError("catalog.dat", "open for reading", EISDIR), ErrorKind::kFile,
       "catalog.dat: cannot open for reading: Is a directory"},
      {systemError("LPT1 (/dev/lp0)", "open", ENODEV, ErrorKind::kPrinter), ErrorKind::kPrinter,
       "LPT1 (/dev/lp0): cannot open: No such device"},
      {Error(ErrorKind::kKeyboard, "no more keys"), ErrorKind::kKeyboard, "no more keys"},
  };
  for (const auto& c : cases) {
    // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
    EXPECT_STREQ(c.error.what(), c.message);
    EXPECT_EQ(c.error.kind(), c.kind) << c.message;
  }
  try {
    throwSystemError("standard input", "read a key", EIO, ErrorKind::kKeyboard);
    // Reached only if the call above returns; it records the failure and leaves the test, without
    // going through the catch below.
    FAIL() << "nothing thrown";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "standard input: cannot read a key: Input/output error");
    EXPECT_EQ(e.kind(), ErrorKind::kKeyboard);
  }
}

TEST(VisibleText, ShowsEveryControlByteAsAnEscapeAndKeepsWholeCharacters) {
  const struct {
    std::string outside;
    const char* shown;
  } cases[] = {
      {"plain text, ~ and \\ too", "plain text, ~ and \\ too"},
      // A title set, the screen cleared, the bell: nothing of it left to act.
      {"\x1b]0;PWNED\x07\x1b[2J", "\\e]0;PWNED\\x07\\e[2J"},
      {std::string("a\0b\n\t\x7f", 6), "a\\x00b\\x0a\\x09\\x7f"},
      // UTF-8 letters stay; a C1 control in UTF-8 (CSI) and bytes of no UTF-8 do not.
      {"caf\xc3\xa9 \xe2\x95\x90", "caf\xc3\xa9 \xe2\x95\x90"},
      {"\xc2\x9b" "2J", "\\xc2\\x9b2J"},
      {"\x9b" "2J \xc3 \xc0\xaf \xed\xa0\x80 \xf4\x90\x80\x80", "\\x9b2J \\xc3 \\xc0\\xaf \\xed\\xa0\\x80 \\xf4\\x90\\x80\\x80"},
      {"\xc3", "\\xc3"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(visibleText(c.outside), c.shown);
    EXPECT_EQ(visibleText(visibleText(c.outside)), c.shown) << "shown twice";
  }
  // The subject of a failure, a path from outside, is shown so in every message.
  EXPECT_STREQ(Error(ErrorKind::kPrinter, "LPT1 (/tmp/\x1b[2J)", "open", "No such file").what(),
               "LPT1 (/tmp/\\e[2J): cannot open: No such file");
}

}  // namespace
}  // namespace kiv
