// gen-catalog: writes a synthetic catalog.dat to standard output so the
// programs can be measured on files of any size without real customer data.
//
//   gen-catalog N [--seed S] [--years FROM-TO] [--no-empty-lines] [--all-capitals]
//
// The same seed always gives the same bytes: the generator uses its own
// splitmix64 rather than the standard distributions, whose output differs
// between library versions.

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <system_error>

namespace kiv::bench {
namespace {

constexpr std::size_t manufacturerWidth = 35;
constexpr std::size_t productTypesWidth = 35;
constexpr std::size_t telephoneWidth = 15;
constexpr std::size_t monthWidth = 9;
constexpr std::size_t yearWidth = 4;
constexpr std::uint64_t defaultSeed = 19870401;

// One generator is passed by reference through the functions that draw, so its state ties each
// record to those before it. Adding, dropping or reordering a single draw changes the later output
// for a given seed. The argument of below must not be zero, as it is the divisor.
class SplitMix64 {
public:
    explicit SplitMix64(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    // The slight modulo bias is irrelevant for test data and keeps it portable.
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }

    // True with probability per / 1000.
    bool chance(unsigned per) { return below(1000) < per; }

    template <typename T, std::size_t N>
    const T& pick(const std::array<T, N>& items) { return items[below(N)]; }

private:
    std::uint64_t state_;
};

struct Options {
    std::uint64_t count = 0;
    std::uint64_t seed = defaultSeed;
    unsigned yearFrom = 1980;
    unsigned yearTo = 2026;
    bool emptyLines = true;
    bool allCapitals = false;
};

constexpr std::array<std::string_view, 40> syllables = {
    "AL", "AN", "AR", "BEL", "BRO", "CAS", "DEN", "DOR", "EL", "EN",
    "ER", "FAR", "GAR", "HAM", "IN", "KEN", "LAN", "LEX", "MAR", "MOR",
    "NOR", "ON", "OR", "PAR", "RAN", "RON", "SON", "STA", "TEC", "TON",
    "TRA", "VAL", "VEN", "WOOD", "WELL", "FORD", "LEY", "WAY", "ITE", "OX"};

constexpr std::array<std::string_view, 16> trades = {
    "ENGINEERING", "PRODUCTS", "SUPPLIES", "INDUSTRIES", "& SONS", "BROTHERS",
    "HYDRAULICS", "FLUID POWER", "TOOLS", "INTERNATIONAL", "(UK)", "GROUP",
    "ELECTRONICS", "CONTROLS", "COMPONENTS", "MANUFACTURING"};

constexpr std::array<std::string_view, 6> companySuffixes = {
    "LTD", "LIMITED", "PLC", "& CO", "CO LTD", "(SALES) LTD"};

// Two types for every letter, so sorting and lookup by first letter see them all.
constexpr std::array<std::string_view, 52> productTypes = {
    "ABRASIVES", "ADHESIVES", "BEARINGS", "BOILERS", "CABLES", "COMPRESSORS",
    "DAMPERS", "DRILLS", "ELECTRODES", "ENCLOSURES", "FASTENERS", "FILTERS",
    "GASKETS", "GEARBOXES", "HOSES", "HINGES", "INSULATION", "INSTRUMENTS",
    "JACKS", "JOINTS", "KNIVES", "KEYS", "LUBRICANTS", "LADDERS",
    "MOTORS", "METERS", "NUTS", "NOZZLES", "O-RINGS", "OILS",
    "PUMPS", "PIPES", "QUICK COUPLINGS", "QUARTZ LAMPS", "RIVETS", "RELAYS",
    "SEALS", "SPRINGS", "TAPS", "TRANSFORMERS", "UNIONS", "UPHOLSTERY",
    "VALVES", "VARNISHES", "WASHERS", "WIRE", "X-RAY FILM", "XENON LAMPS",
    "YARNS", "YOKES", "ZINC CASTINGS", "ZIPS"};

// Real catalogues hold a few entries that do not start with a capital.
constexpr std::array<std::string_view, 6> oddProductTypes = {
    "3-PHASE MOTORS", "12 VOLT LAMPS", "4-STROKE ENGINES", "pH METERS",
    "uPVC WINDOWS", "mV RECORDERS"};

// Dots fill each month to nine characters, exactly monthWidth, so appendField neither cuts nor
// pads these.
constexpr std::array<std::string_view, 12> months = {
    "JANUARY..", "FEBRUARY.", "MARCH....", "APRIL....", "MAY......", "JUNE.....",
    "JULY.....", "AUGUST...", "SEPTEMBER", "OCTOBER..", "NOVEMBER.", "DECEMBER."};

char randomCapital(SplitMix64& rng) { return static_cast<char>('A' + rng.below(26)); }
char randomDigit(SplitMix64& rng) { return static_cast<char>('0' + rng.below(10)); }

void appendWord(std::string& out, SplitMix64& rng)
{
    out += randomCapital(rng);
    const std::size_t parts = 1 + rng.below(2);
    for (std::size_t i = 0; i < parts; ++i) {
        out += rng.pick(syllables);
    }
}

// Everything after the first character; the patterns vary the second and
// third characters the way real company names do ("A B SMITH", "K2 TOOLS").
void appendNameBody(std::string& out, SplitMix64& rng)
{
    // The bounds are cumulative, giving shares of 60, 12, 10, 10 and 8 percent; a draw of 75, for
    // instance, passes 60 and 72 and lands in the digit branch.
    const std::size_t pattern = rng.below(100);
    if (pattern < 60) {
        for (std::size_t i = 0, parts = 1 + rng.below(2); i < parts; ++i) {
            out += rng.pick(syllables);
        }
    } else if (pattern < 72) {
        out += ' ';
        out += randomCapital(rng);
        out += ' ';
        appendWord(out, rng);
    } else if (pattern < 82) {
        out += randomDigit(rng);
        if (rng.chance(300)) {
            out += randomDigit(rng);
        }
    } else if (pattern < 92) {
        out += randomCapital(rng);
        out += randomCapital(rng);
    } else {
        out += rng.chance(500) ? " & " : "&";
        out += randomCapital(rng);
    }
    // Trade and suffix are drawn independently, so 0.3 * 0.4 = 12 percent of the names get
    // neither, while those with both may outgrow the field. The cutting is left to manufacturer.
    if (rng.chance(700)) {
        out += ' ';
        out += rng.pick(trades);
    }
    if (rng.chance(600)) {
        out += ' ';
        out += rng.pick(companySuffixes);
    }
}

std::string manufacturer(SplitMix64& rng, const Options& options)
{
    std::string name;
    // allCapitals is tested first, so with that option no draw is made here: the same seed then
    // gives different records, not the same ones in capitals. Otherwise 3 percent start with a
    // small letter or a digit, half each.
    if (!options.allCapitals && rng.chance(30)) {
        name += rng.chance(500) ? static_cast<char>('a' + rng.below(26)) : randomDigit(rng);
    } else {
        name += randomCapital(rng);
    }
    appendNameBody(name, rng);
    // "A B KWOODWELL INTERNATIONAL (SALES) LTD" has 39 characters and is cut to 35, losing " LTD".
    // A cut may also fall right after a space, which the loop below then removes.
    if (name.size() > manufacturerWidth) {
        name.resize(manufacturerWidth);
    }
    while (!name.empty() && name.back() == ' ') {
        name.pop_back();
    }
    return name;
}

std::string productTypeList(SplitMix64& rng, const Options& options)
{
    // The odd types include small letters, as in "pH METERS", so allCapitals rules them out. They
    // can only stand first, since the further ones come from productTypes.
    std::string list{(!options.allCapitals && rng.chance(20)) ? rng.pick(oddProductTypes)
                                                             : rng.pick(productTypes)};
    for (std::size_t i = 0, more = rng.below(4); i < more; ++i) {
        const std::string_view next = rng.pick(productTypes);
        // The 2 is for the ", " separator. "QUICK COUPLINGS, TRANSFORMERS" is 29 long; GEARBOXES
        // would make 29 + 2 + 9 = 40, so the list ends there without trying a shorter type, and no
        // name is cut in the middle.
        if (list.size() + 2 + next.size() > productTypesWidth) {
            break;
        }
        list += ", ";
        list += next;
    }
    return list;
}

void appendDigits(std::string& out, SplitMix64& rng, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        out += randomDigit(rng);
    }
}

std::string telephone(SplitMix64& rng)
{
    std::string number;
    // Two percent have no number; the empty string becomes 15 blanks in appendField.
    if (rng.chance(20)) {
        return number;
    }
    number += '0';
    number += static_cast<char>('1' + rng.below(9));
    switch (rng.below(4)) {
    case 0: // 0121 456 7890
        appendDigits(number, rng, 2);
        number += ' ';
        appendDigits(number, rng, 3);
        number += ' ';
        appendDigits(number, rng, 4);
        break;
    case 1: // 020 7946 0123
        appendDigits(number, rng, 1);
        number += ' ';
        appendDigits(number, rng, 4);
        number += ' ';
        appendDigits(number, rng, 4);
        break;
    // The longest form: 2 + 3 + 1 + 6 + 2 + 1 = 15 fills telephoneWidth, so one more extension
    // digit would be cut off.
    case 2: // 01234 567890 X5
        appendDigits(number, rng, 3);
        number += ' ';
        appendDigits(number, rng, 6);
        number += " X";
        appendDigits(number, rng, 1);
        break;
    default: // 01234 567890
        appendDigits(number, rng, 3);
        number += ' ';
        appendDigits(number, rng, 6);
        break;
    }
    return number;
}

void appendField(std::string& out, std::string_view value, std::size_t width)
{
    // Cutting first keeps width - value.size() from wrapping below zero. An empty value gives a
    // field of blanks.
    value = value.substr(0, width);
    out += value;
    out.append(width - value.size(), ' ');
}

void appendRecord(std::string& out, SplitMix64& rng, const Options& options)
{
    // An empty line counts as one of the N records. With emptyLines off the draw is skipped, so
    // the records that follow differ too.
    if (options.emptyLines && rng.chance(2)) {
        out += "\r\n";
        return;
    }
    appendField(out, manufacturer(rng, options), manufacturerWidth);
    appendField(out, productTypeList(rng, options), productTypesWidth);
    appendField(out, telephone(rng), telephoneWidth);
    appendField(out, rng.chance(50) ? std::string_view{"?????????"} : rng.pick(months), monthWidth);
    if (rng.chance(50)) {
        appendField(out, "????", yearWidth);
    } else {
        // Both ends count: the default 1980 to 2026 calls below(47), which yields 0 to 46. As
        // parseYears refuses a reversed range, the divisor is at least 1.
        const unsigned year =
            options.yearFrom + static_cast<unsigned>(rng.below(options.yearTo - options.yearFrom + 1));
        // Taken digit by digit, so leading zeros stay: 987 becomes "0987". The array has no
        // terminating zero, hence the explicit length below.
        const std::array<char, 4> digits = {static_cast<char>('0' + year / 1000 % 10),
                                            static_cast<char>('0' + year / 100 % 10),
                                            static_cast<char>('0' + year / 10 % 10),
                                            static_cast<char>('0' + year % 10)};
        appendField(out, std::string_view{digits.data(), digits.size()}, yearWidth);
    }
    out += "\r\n";
}

// The whole text must be the number: "", "12x" and, for the unsigned types used here, "-1" fail,
// as does a number that overflows. "12x" still leaves 12 in value, so use it only after true.
template <typename T>
bool parseNumber(std::string_view text, T& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size() && !text.empty();
}

bool parseYears(std::string_view text, Options& options)
{
    // Splitting at the first dash makes "-1995" fail on its empty first half and "1990-1995-2000"
    // on its second. The options change only once all checks have passed.
    const std::size_t dash = text.find('-');
    if (dash == std::string_view::npos) {
        return false;
    }
    unsigned from = 0;
    unsigned to = 0;
    if (!parseNumber(text.substr(0, dash), from) || !parseNumber(text.substr(dash + 1), to)) {
        return false;
    }
    if (from > to || to > 9999) {
        return false;
    }
    options.yearFrom = from;
    options.yearTo = to;
    return true;
}

int usage()
{
    std::fputs("usage: gen-catalog N [--seed S] [--years FROM-TO] [--no-empty-lines] [--all-capitals]\n",
               stderr);
    return 2;
}

bool writeAll(const std::string& buffer)
{
    return buffer.empty() || std::fwrite(buffer.data(), 1, buffer.size(), stdout) == buffer.size();
}

int run(int argc, char** argv)
{
    Options options;
    bool haveCount = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // An option given last, without its value, misses this branch and ends in the final else,
        // which prints the usage.
        if (arg == "--seed" && i + 1 < argc) {
            if (!parseNumber(std::string_view{argv[++i]}, options.seed)) {
                return usage();
            }
        } else if (arg == "--years" && i + 1 < argc) {
            if (!parseYears(argv[++i], options)) {
                return usage();
            }
        } else if (arg == "--no-empty-lines") {
            options.emptyLines = false;
        } else if (arg == "--all-capitals") {
            options.allCapitals = true;
        } else if (!haveCount && parseNumber(arg, options.count)) {
            haveCount = true;
        } else {
            return usage();
        }
    }
    if (!haveCount) {
        return usage();
    }

    SplitMix64 rng{options.seed};
    std::string buffer;
    // Writing starts at 65536 bytes. The buffer holds at most 65535 before a record, so at most
    // 65635 after one, within the reserved 65664: it does not have to grow.
    constexpr std::size_t flushAt = 1 << 16;
    buffer.reserve(flushAt + 128);
    for (std::uint64_t i = 0; i < options.count; ++i) {
        appendRecord(buffer, rng, options);
        if (buffer.size() >= flushAt) {
            if (!writeAll(buffer)) {
                std::perror("gen-catalog: write");
                return 1;
            }
            buffer.clear();
        }
    }
    // Writes what remains below 64 KiB. Nothing is left when N is 0 or the last record caused a
    // write, and writeAll takes an empty buffer as success.
    if (!writeAll(buffer)) {
        std::perror("gen-catalog: write");
        return 1;
    }
    // A full disk or closed pipe may only show up when the stream is flushed.
    if (std::fclose(stdout) != 0) {
        std::perror("gen-catalog: close");
        return 1;
    }
    return 0;
}

} // namespace
} // namespace kiv::bench

int main(int argc, char** argv) { return kiv::bench::run(argc, argv); }
