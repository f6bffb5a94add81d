// The CSV import on any file: it never fails but by an Error; every row it hands on is a record of
// the suite's own form (98 characters, no line end in it, a month word or "?????????", four digits
// or "????"); a refusal is counted; and the records it gives, exported and imported again, come
// back byte for byte.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "csv_files.h"
#include "error.h"
#include "files.h"
#include "scratch_folder.h"
#include "system_file_system.h"

namespace {

using namespace kiv;

class QuietReport final : public ImportReport {
 public:
  void columnLeftOut(std::string_view) override {}
  void rowRefused(long long, std::string_view) override { ++refusals; }
  void storedAs(long long, std::string_view, std::string_view) override {}
  long long refusals = 0;
};

constexpr std::string_view kMonths[] = {"JANUARY..", "FEBRUARY.", "MARCH....", "APRIL....",
                                        "MAY......", "JUNE.....", "JULY.....", "AUGUST...",
                                        "SEPTEMBER", "OCTOBER..", "NOVEMBER.", "DECEMBER.",
                                        "?????????"};

bool isRecord(std::string_view record) {
  if (record.size() != 98 || record.find_first_of("\r\n") != std::string_view::npos) return false;
  const std::string_view month = record.substr(85, 9);
  const std::string_view year = record.substr(94, 4);
  bool known = false;
  for (const std::string_view m : kMonths) known = known || m == month;
  const bool digits = year.find_first_not_of("0123456789") == std::string_view::npos;
  return known && (digits || year == "????");
}

struct Read {
  std::vector<std::string> records;
  ImportCount count;
  long long refusals = 0;
};

Read readImport(Files& files) {
  Read read;
  QuietReport report;
  read.count = readCsvRecords(files, "import.csv", report,
                              [&](std::string_view record) { read.records.emplace_back(record); });
  read.refusals = report.refusals;
  return read;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kiv::fuzz::enterScratchFolder("import.csv");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kiv::fuzz::writeWholeFile("import.csv", data, size);
  Files files(systemFileSystem());
  Read first;
  try {
    first = readImport(files);
  } catch (const Error&) {
    return 0;
  }
  if ((first.refusals > 0) != (first.count.refused > 0)) std::abort();
  if (first.count.refused > 0) return 0;
  if (static_cast<long long>(first.records.size()) != first.count.records) std::abort();
  std::string catalogue;
  for (const std::string& record : first.records) {
    if (!isRecord(record)) std::abort();
    catalogue += record + "\r\n";
  }
  // The records back through an export: the same records, in the same order.
  const std::string bytes(catalogue);
  kiv::fuzz::writeWholeFile("catalog.dat", reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  std::string csv;
  exportCatalogue(files, [&](std::string_view block) { csv += block; });
  kiv::fuzz::writeWholeFile("import.csv", reinterpret_cast<const std::uint8_t*>(csv.data()), csv.size());
  const Read again = readImport(files);
  ::unlink("catalog.dat");
  if (again.count.refused != 0 || again.records != first.records) std::abort();
  return 0;
}
