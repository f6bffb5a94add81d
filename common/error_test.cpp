/*
 * Checks the message and kind of errors made directly, made from errno and thrown. The expected
 * causes are the words Linux's C library has for EISDIR, ENODEV and EIO, so they depend on the
 * platform.
 */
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

}  // namespace
}  // namespace kiv
