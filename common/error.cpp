#include "error.h"

#include <cerrno>
#include <cstring>

#include "hex.h"
#include "text.h"

namespace kiv {
namespace {

std::string failureText(std::string_view subject, std::string_view operation, std::string_view why) {
  std::string message(subject);
  if (!operation.empty()) message.append(": cannot ").append(operation);
  if (!why.empty()) message.append(": ").append(why);
  return message;
}

}  // namespace

Error::Error(ErrorKind kind, std::string_view subject, std::string_view operation, std::string_view why)
    : std::runtime_error(failureText(visibleText(subject), operation, why)), kind_(kind) {}

namespace {

// The plain words of the causes a user of a printer can do something about; empty for the others.
const char* plainCause(int errnoValue, bool device) {
  switch (errnoValue) {
    case ENOENT:
      // A file is created when missing: what is missing is the folder it is to be in.
      return device ? "NO SUCH DEVICE" : "NO SUCH FOLDER";
    case ENODEV:
      return "NO SUCH DEVICE";
    case ENXIO:
      // A device whose printer is not there, or a named pipe that no program reads.
      return "THE PRINTER IS OFF OR NOTHING READS FROM IT";
    case EACCES:
    case EPERM:
      return "NO RIGHT TO WRITE THERE";
    case EROFS:
      return "THE DISK IS READ-ONLY";
    case ENOSPC:
      return "NO SPACE LEFT ON THE DISK";
    case EDQUOT:
      return "THE DISK QUOTA IS USED UP";
    case EFBIG:
      return "THE FILE SIZE LIMIT IS REACHED";
    case ETIMEDOUT:
      return "IT TAKES NOTHING : OFF LINE OR OUT OF PAPER?";
    case EPIPE:
      return "THE PROGRAM READING IT WENT AWAY";
    case EISDIR:
      return "IT IS A FOLDER";
    case ENOTDIR:
      return "A PART OF IT IS NOT A FOLDER";
    case EIO:
      return "THE DEVICE REPORTS A FAULT";
    case EBUSY:
      return "THE DEVICE IS BUSY";
    case ECONNREFUSED:
      return "NOTHING ANSWERS THERE";
    default:
      return "";
  }
}

}  // namespace

std::string systemCause(int errnoValue, CauseWords words) {
  if (words == CauseWords::kSystem) return std::strerror(errnoValue);
  const std::string plain = plainCause(errnoValue, words == CauseWords::kPlainOfDevice);
  return plain.empty() ? upperCase(std::strerror(errnoValue)) : plain;
}

namespace {

// The length of the whole UTF-8 character at the start of text, 0 when it is none (a stray
// continuation byte, an over-long form, a surrogate, past U+10FFFF, cut short).
std::size_t utf8Length(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t length;
  unsigned char low = 0x80, high = 0xBF;  // the range of the byte after the lead
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

void appendEscaped(std::string& out, unsigned char byte) {
  out.append("\\x");
  appendHex(out, byte);
}

}  // namespace

std::string visibleText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == 0x1B) {
      out.append("\\e");
      ++i;
    } else if (c < 0x20 || c == 0x7F) {
      appendEscaped(out, c);
      ++i;
    } else if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
    } else if (const std::size_t length = utf8Length(text.substr(i)); length == 0) {
      appendEscaped(out, c);
      ++i;
    } else if (c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
      // U+0080 to U+009F: some terminals (xterm) take these as control codes too.
      appendEscaped(out, c);
      appendEscaped(out, static_cast<unsigned char>(text[i + 1]));
      i += 2;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

Error systemError(std::string_view subject, std::string_view operation, int errnoValue, ErrorKind kind) {
  return Error(kind, subject, operation, systemCause(errnoValue));
}

void throwSystemError(std::string_view subject, std::string_view operation, int errnoValue, ErrorKind kind) {
  throw systemError(subject, operation, errnoValue, kind);
}

}  // namespace kiv
