#include "cp437.h"

#include <array>
#include <unordered_map>

namespace kiv {
namespace {

constexpr char32_t kGlyphs[256] = {
    // 0x00: control codes shown as the PC showed them (0 as a blank)
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    // 0x20-0x7E: ASCII
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    // 0x80
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    // 0xA0
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    // 0xC0
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    // 0xE0
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Stand-ins for the glyphs beyond ASCII, 16 bytes a line. Boxes of either line weight become
// "+", "-" and "|", shades and blocks "#" (the progress bars), accented letters their bare letter.
constexpr char kLookAlikes0[] = " oo****o#o#oodd*><|!PS#|^v><L-^v";  // 0x00-0x1F
constexpr char kLookAlikes80[] =
    "CueaaaaceeeiiiAA"   // 0x80
    "EaAooouuyOUcLYPf"   // 0x90
    "aiounNao?--//!<>"   // 0xA0
    "###|++++++|+++++"   // 0xB0
    "++++-++++++++-++"   // 0xC0
    "+++++++++++#####"   // 0xD0
    "aBGpSsutFOOd8fen"   // 0xE0
    "=+><||/~o..vn2# ";  // 0xF0
static_assert(sizeof kLookAlikes0 == 33 && sizeof kLookAlikes80 == 129);

struct Tables {
  std::array<std::string, 256> utf8;
  std::unordered_map<char32_t, std::uint8_t> reverse;

  Tables() {
    for (int byte = 255; byte >= 0; --byte) {
      appendUtf8(utf8[byte], kGlyphs[byte]);
      // Byte 0 shares the blank's glyph; the blank is the one a glyph reads back as.
      if (byte != 0) reverse[kGlyphs[byte]] = static_cast<std::uint8_t>(byte);
    }
  }
};

const Tables& tables() {
  static const Tables instance;
  return instance;
}

}  // namespace

char32_t cp437ToUnicode(std::uint8_t byte) { return kGlyphs[byte]; }

std::string_view cp437ToUtf8(std::uint8_t byte) { return tables().utf8[byte]; }

void appendCp437AsUtf8(std::string& out, std::string_view cp437) {
  for (const char c : cp437) {
    const auto byte = static_cast<std::uint8_t>(c);
    // Printable ASCII is its own glyph, and most of any text.
    if (byte >= 0x20 && byte < 0x7F) {
      out += c;
    } else {
      out += cp437ToUtf8(byte);
    }
  }
}

std::string cp437AsUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  appendCp437AsUtf8(out, cp437);
  return out;
}

char cp437LookAlike(std::uint8_t byte) {
  if (byte < 0x20) return kLookAlikes0[byte];
  if (byte == 0x7F) return '^';  // the house glyph
  if (byte < 0x80) return static_cast<char>(byte);
  return kLookAlikes80[byte - 0x80];
}

std::optional<std::uint8_t> unicodeToCp437(char32_t codePoint) {
  const auto& reverse = tables().reverse;
  const auto found = reverse.find(codePoint);
  if (found == reverse.end()) return std::nullopt;
  return found->second;
}

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

Utf8Decoder::Step Utf8Decoder::take(std::uint8_t byte) {
  if (length_ == 0) {
    if (byte < 0x80) {
      codePoint_ = byte;
      return Step::kCharacter;
    }
    // A lead byte says the length by its high bits. 0xC0, 0xC1 and 0xF5-0xF7 can only begin
    // forms that are refused, but the whole form is read first, so that it is one refusal
    // (one key on the keyboard) and not one for each of its bytes.
    if ((byte & 0xE0) == 0xC0) {
      length_ = 2;
      codePoint_ = byte & 0x1Fu;
    } else if ((byte & 0xF0) == 0xE0) {
      length_ = 3;
      codePoint_ = byte & 0x0Fu;
    } else if ((byte & 0xF8) == 0xF0) {
      length_ = 4;
      codePoint_ = byte & 0x07u;
    } else {
      return Step::kBroken;  // a stray continuation byte, or a byte UTF-8 never uses
    }
    taken_ = 1;
    return Step::kMore;
  }
  if ((byte & 0xC0) != 0x80) {
    length_ = 0;
    return Step::kBroken;
  }
  codePoint_ = (codePoint_ << 6) | (byte & 0x3Fu);
  if (++taken_ < length_) return Step::kMore;
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  const bool overLong = codePoint_ < kSmallest[length_];
  length_ = 0;
  if (overLong || codePoint_ > 0x10FFFF || (codePoint_ >= 0xD800 && codePoint_ <= 0xDFFF)) return Step::kRefused;
  return Step::kCharacter;
}

std::optional<std::u32string> decodeUtf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  Utf8Decoder decoder;
  Utf8Decoder::Step step = Utf8Decoder::Step::kCharacter;
  for (const char c : text) {
    step = decoder.take(static_cast<std::uint8_t>(c));
    if (step == Utf8Decoder::Step::kCharacter) {
      out.push_back(decoder.codePoint());
    } else if (step != Utf8Decoder::Step::kMore) {
      return std::nullopt;
    }
  }
  if (step == Utf8Decoder::Step::kMore) return std::nullopt;
  return out;
}

}  // namespace kiv
