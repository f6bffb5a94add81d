#include "csv_files.h"

#include <csv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <set>
#include <vector>

#include "block_reader.h"
#include "capitals.h"
#include "catalogue.h"
#include "cp437.h"
#include "record_values.h"
#include "text.h"
#include "transliteration.h"

namespace kiv {
namespace {

constexpr std::size_t kBlock = 64 * 1024;
// A field longer than this is no field of a catalogue: a quote that is not closed has taken the
// rest of the file into it. The reading stops there rather than hold the whole file.
constexpr std::size_t kLongestField = 1024 * 1024;

struct Column {
  const char* name;     // in the header row
  const char* subject;  // in the words of a refusal
  std::size_t width;    // of its field in the record
};
// In the order of the record's fields.
constexpr std::array<Column, 5> kColumns = {{
    {"name", "THE NAME", CatalogueRecord::kManufacturer.width},
    {"product types", "THE PRODUCT TYPES", CatalogueRecord::kProductTypes.width},
    {"telephone", "THE TELEPHONE NUMBER", CatalogueRecord::kTelephone.width},
    {"month", "THE MONTH", CatalogueRecord::kCatalogueMonth.width},
    {"year", "THE YEAR", CatalogueRecord::kCatalogueYear.width},
}};
constexpr std::string_view kHeaderRow = "name,product types,telephone,month,year\r\n";

int columnNamed(std::string_view name) {
  const std::string wanted = lowerCase(trimmed(name));
  for (std::size_t i = 0; i < kColumns.size(); ++i) {
    if (wanted == kColumns[i].name) return static_cast<int>(i);
  }
  return -1;
}

// The separator the header row uses: the one of comma, semicolon and tab that splits it into the
// most of the five names (a comma when none does better), and how many of them it finds.
std::pair<unsigned char, int> separatorAndNames(std::string_view header) {
  unsigned char best = ',';
  int bestCount = 0;
  for (const unsigned char separator : {',', ';', '\t'}) {
    int count = 0;
    std::string_view rest = header;
    for (;;) {
      const std::size_t at = rest.find(static_cast<char>(separator));
      std::string_view name = rest.substr(0, at);
      while (!name.empty() && (name.back() == '\r' || name.back() == '\n')) name.remove_suffix(1);
      if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
      if (columnNamed(name) >= 0) ++count;
      if (at == std::string_view::npos) break;
      rest.remove_prefix(at + 1);
    }
    if (count > bestCount) best = separator, bestCount = count;
  }
  return {best, bestCount};
}

unsigned char separatorOf(std::string_view header) { return separatorAndNames(header).first; }

// The CSV file at the path (any file of the machine), opened through the file system seam.
BlockReader openCsvFile(Files& files, const std::string& path) {
  FileSystem& fs = files.fileSystem();
  const int fd = files.attempt([&] {
    // Without blocking: a named pipe at the name must not hang the import.
    const int opened = fs.open(path, Open::kRead | Open::kNonBlocking, 0);
    if (opened < 0) throwSystemError(path, "open for reading", errno);
    FileStatus st;
    if (fs.fileStatus(opened, st) != 0 || !st.isPlain()) {
      fs.close(opened);
      throw Error(ErrorKind::kFile, path, "open for reading", "it is no plain file");
    }
    return opened;
  });
  return BlockReader(files, path, fd);
}

// The rows of the file as libcsv hands them over, each turned into a record or refused.
class RowReader {
 public:
  RowReader(ImportReport& report, const std::function<void(std::string_view)>& add) : report_(report), add_(add) {
    columnOf_.fill(-1);
  }

  ImportCount& count() { return count_; }
  bool stopped() const { return stopped_; }

  void field(std::string_view text) {
    openRow();
    fields_.emplace_back(text);
  }
  void rowEnds() {
    openRow();
    if (header_) {
      readHeader();
    } else {
      readRow();
    }
    fields_.clear();
    rowOpen_ = false;
  }
  // The reading is about to be given a line of the file, from the first of its bytes.
  void lineBegins(long long line, std::string_view bytes) {
    line_ = line;
    if (!rowOpen_ && bytes.find_first_not_of("\r\n") != std::string_view::npos) {
      rowLine_ = line;
      rowOpen_ = true;
    }
  }
  // The file's fault that ends the reading, named at the row it began in.
  void stop(std::string_view why) {
    refuse(rowOpen_ ? rowLine_ : line_, std::string(why));
    stopped_ = true;
  }
  void finish() {
    if (header_ && !stopped_) {
      refuse(0, "THE FILE HOLDS NO HEADER ROW");
    }
  }

 private:
  void openRow() {
    if (rowOpen_) return;
    rowLine_ = line_;
    rowOpen_ = true;
  }
  void refuse(long long line, const std::string& why) {
    ++count_.refused;
    report_.rowRefused(line, why);
  }

  void readHeader() {
    header_ = false;
    headerWidth_ = fields_.size();
    bool any = false;
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      const int column = columnNamed(fields_[i]);
      if (column < 0) {
        report_.columnLeftOut(fields_[i]);
        continue;
      }
      if (columnOf_[static_cast<std::size_t>(column)] >= 0) {
        refuse(rowLine_,
               "THE COLUMN " + std::string(kColumns[static_cast<std::size_t>(column)].name) + " IS NAMED TWICE");
        continue;
      }
      columnOf_[static_cast<std::size_t>(column)] = static_cast<int>(i);
      any = true;
    }
    if (!any) {
      refuse(rowLine_, "THE FIRST ROW NAMES NONE OF THE COLUMNS name, product types, telephone, month, year");
      stopped_ = true;
    }
  }

  // The field's text as the catalogue stores it (code page 437, in the editor's capitals, without
  // trailing blanks); false with the reason when it cannot be.
  bool stored(std::string_view utf8, std::string& out, std::string& why) {
    out.clear();
    Utf8Decoder decoder;
    bool begun = false;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
      const auto byte = static_cast<std::uint8_t>(utf8[i]);
      if (byte >= 0x20 && byte < 0x7F && !begun) {
        out += static_cast<char>(capitalInCodePage(byte));
        continue;
      }
      if (byte == '\r' || byte == '\n' || byte == '\t') {
        if (begun) break;
        // A line end inside a quoted field (CR LF as one) or a tab: the record is one line.
        if (byte == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') ++i;
        out += ' ';
        continue;
      }
      const Utf8Decoder::Step step = decoder.take(byte);
      if (step == Utf8Decoder::Step::kMore) {
        begun = true;
        continue;
      }
      begun = false;
      if (step != Utf8Decoder::Step::kCharacter) {
        why = "TEXT THAT IS NOT UTF-8";
        return false;
      }
      const char32_t character = decoder.codePoint();
      const StoredForm form = storedForm(character);
      std::string shown;
      appendUtf8(shown, character);
      if (!form.bytes) {
        why = character < 0x20 || character == 0x7F ? "A CONTROL CHARACTER" : cannotBeStoredWords(shown);
        return false;
      }
      const std::string letters = capitalsInCodePage(*form.bytes);
      if (!form.exact && noted_.insert(character).second) report_.storedAs(rowLine_, shown, cp437AsUtf8(letters));
      out += letters;
    }
    if (begun) {
      why = "TEXT THAT IS NOT UTF-8";
      return false;
    }
    out.resize(trimmedRight(out).size());
    return true;
  }

  void readRow() {
    std::string record;
    record.reserve(CatalogueRecord::kLength);
    std::string why;
    bool empty = true;
    for (std::size_t i = headerWidth_; i < fields_.size(); ++i) {
      if (!fields_[i].empty()) why = "MORE FIELDS THAN THE HEADER NAMES";
    }
    std::string text;
    for (std::size_t c = 0; c < kColumns.size() && why.empty(); ++c) {
      const int at = columnOf_[c];
      const std::string_view value = at >= 0 && static_cast<std::size_t>(at) < fields_.size()
                                         ? std::string_view(fields_[static_cast<std::size_t>(at)])
                                         : std::string_view();
      if (!stored(value, text, why)) break;
      if (c == 3 || c == 4) {
        const FieldReading reading = c == 3 ? readMonth(text) : readYear(text);
        if (!reading.value) {
          why = cp437AsUtf8(reading.refusal);
          break;
        }
        if (*reading.value != (c == 3 ? kNoMonth : kNoYear)) empty = false;
        record += *reading.value;
        continue;
      }
      if (text.find_first_not_of(' ') != std::string::npos) empty = false;
      if (text.size() > kColumns[c].width) {
        why = std::to_string(text.size()) + " CHARACTERS FOR " + kColumns[c].subject + ", WHICH HOLDS " +
              std::to_string(kColumns[c].width);
        break;
      }
      text.resize(kColumns[c].width, ' ');
      record += text;
    }
    if (why.empty() && empty) why = "EVERY FIELD IS EMPTY";
    if (!why.empty()) {
      refuse(rowLine_, why);
      return;
    }
    ++count_.records;
    if (count_.refused == 0) add_(record);
  }

  ImportReport& report_;
  const std::function<void(std::string_view)>& add_;
  ImportCount count_;
  std::vector<std::string> fields_;
  std::array<int, 5> columnOf_{};
  std::size_t headerWidth_ = 0;
  bool header_ = true;
  bool stopped_ = false;
  long long line_ = 1;
  long long rowLine_ = 1;
  bool rowOpen_ = false;
  std::set<char32_t> noted_;
};

void onField(void* text, std::size_t length, void* reader) {
  static_cast<RowReader*>(reader)->field(std::string_view(static_cast<const char*>(text), length));
}

void onRowEnd(int, void* reader) { static_cast<RowReader*>(reader)->rowEnds(); }

// Nothing is a blank to drop: RFC 4180 keeps the blanks of a field, and a tab may separate.
int noSpace(unsigned char) { return 0; }

// libcsv's parser, freed when it goes.
class CsvParser {
 public:
  explicit CsvParser(unsigned char separator) {
    if (csv_init(&parser_, CSV_STRICT | CSV_STRICT_FINI) != 0) throw std::bad_alloc();
    csv_set_delim(&parser_, separator);
    csv_set_space_func(&parser_, noSpace);
  }
  ~CsvParser() { csv_free(&parser_); }
  CsvParser(const CsvParser&) = delete;
  CsvParser& operator=(const CsvParser&) = delete;
  csv_parser* get() { return &parser_; }

 private:
  csv_parser parser_{};
};

}  // namespace

bool looksLikeCsvHeader(std::string_view line) {
  if (line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
  return separatorAndNames(line).second >= 2;
}

ExportCount exportCatalogue(Files& files, const std::function<void(std::string_view)>& write) {
  ExportCount count;
  std::string out(kHeaderRow);
  std::string field;
  std::string quoted;
  const auto put = [&](std::string_view cp437, bool last) {
    field.clear();
    appendCp437AsUtf8(field, cp437);
    if (field.find_first_of(",\"\r\n") != std::string::npos) {
      quoted.resize(2 * field.size() + 2);
      quoted.resize(csv_write2(quoted.data(), quoted.size(), field.data(), field.size(), '"'));
      out += quoted;
    } else {
      out += field;
    }
    out += last ? "\r\n" : ",";
  };
  files.ensureFileExists("catalog.dat");
  LineReader reader = files.openForReading("catalog.dat");
  std::string_view line;
  while (reader.next(line)) {
    if (line.empty()) {
      ++count.emptyLines;
      continue;
    }
    const CatalogueRecord record(line);
    put(trimmedRight(record.manufacturer()), false);
    put(trimmedRight(record.productTypes()), false);
    put(trimmedRight(record.telephone()), false);
    const std::string_view month = trimmedRight(record.catalogueMonth());
    put(month == kNoMonth ? std::string_view() : trimmedRight(month, '.'), false);
    const std::string_view year = trimmedRight(record.catalogueYear());
    put(year == kNoYear ? std::string_view() : year, true);
    ++count.records;
    if (out.size() >= kBlock) {
      write(out);
      out.clear();
    }
  }
  reader.close();
  write(out);
  return count;
}

ImportCount readCsvRecords(Files& files, const std::string& path, ImportReport& report,
                           const std::function<void(std::string_view record)>& add) {
  BlockReader input = openCsvFile(files, path);
  RowReader rows(report, add);
  std::optional<CsvParser> parser;
  std::string first;  // the file's start, until its first line is whole
  long long line = 1;
  const auto feed = [&](std::string_view bytes) {
    while (!bytes.empty() && !rows.stopped()) {
      const std::size_t end = bytes.find('\n');
      const std::string_view piece = bytes.substr(0, end == std::string_view::npos ? bytes.size() : end + 1);
      rows.lineBegins(line, piece);
      if (csv_parse(parser->get(), piece.data(), piece.size(), onField, onRowEnd, &rows) != piece.size()) {
        if (csv_error(parser->get()) != CSV_EPARSE) throw std::bad_alloc();
        rows.stop("A QUOTE OUT OF PLACE : THE REST OF THE FILE IS NOT READ");
        return;
      }
      if (csv_get_buffer_size(parser->get()) > kLongestField) {
        rows.stop("A FIELD LONGER THAN A MEGABYTE, A QUOTE NOT CLOSED : THE REST OF THE FILE IS NOT READ");
        return;
      }
      if (end != std::string_view::npos) ++line;
      bytes.remove_prefix(piece.size());
    }
  };
  // The separator is told by the header row, the first line, once it is whole or the file ends.
  const auto begin = [&] {
    std::string_view start = first;
    if (start.starts_with("\xEF\xBB\xBF")) start.remove_prefix(3);  // a byte order mark
    if (start.starts_with("\xFF\xFE") || start.starts_with("\xFE\xFF")) {
      rows.stop("THE FILE IS UTF-16 : SAVE IT AS CSV IN UTF-8");
      return;
    }
    parser.emplace(separatorOf(start.substr(0, start.find('\n'))));
    feed(start);
  };
  for (std::string_view block = input.next(); !block.empty() && !rows.stopped(); block = input.next()) {
    if (parser) {
      feed(block);
      continue;
    }
    first.append(block);
    if (first.find('\n') != std::string::npos || first.size() >= kLongestField) begin();
  }
  if (!parser && !rows.stopped() && !first.empty()) begin();
  if (parser && !rows.stopped() && csv_fini(parser->get(), onField, onRowEnd, &rows) != 0) {
    rows.stop("A QUOTED FIELD THAT IS NOT CLOSED");
  }
  rows.finish();
  input.close();
  return rows.count();
}

}  // namespace kiv
