#include "catalogue_file.h"

#include <cstdint>

#include "catalogue.h"
#include "catalogue_identity.h"

namespace kiv {
namespace {

// The new version holds the catalogue as it was read, so it may take the old one's place only if
// nothing changed the file meanwhile (a second suite where the folder keeps no locks, an editor);
// otherwise the change is abandoned, and what the other wrote stays.
void checkUnchangedSince(Files& files, const CatalogueIdentity& read, std::int64_t bytesRead) {
  if (!stillAsRead(files, read, bytesRead)) throw RecordChanged("the catalogue changed meanwhile");
}

void appendFitted(std::string& record, const std::string& text, const RecordField& field) {
  record.append(text, 0, field.width);
  record.resize(field.start + field.width, ' ');
}

// The new version of the catalogue, and what it changes for the journal.
class JournalledCopy {
 public:
  JournalledCopy(Files& files, ChangeKind kind) : fresh_(files.startReplacement("catalog.dat")), change_(kind, 0) {}
  ChangeRecorder& change() { return change_; }
  void keep(std::string_view bytes) {
    fresh_.write(bytes);
    change_.keep(bytes);
  }
  void remove(std::string_view bytes) { change_.remove(bytes); }
  void insert(std::string_view bytes) {
    fresh_.write(bytes);
    change_.insert(bytes);
  }
  // The change goes into the journal, on the disk, before the catalogue's new version takes its
  // place; a copy that changes nothing is not put in place. Once the new version is on the disk,
  // unchanged (a look that throws to abandon it) comes first, so that a change abandoned leaves no
  // entry in the journal, and again after the journal, right before the rename.
  void commit(Files& files, const std::function<void()>& unchanged) {
    if (!change_.changesAnything()) return;
    fresh_.commit([&] {
      unchanged();
      try {
        journalChange(files, change_.finish());
      } catch (const NotDurable&) {
        // The journal stands; the sync of the folder after the catalogue's rename writes both
        // names to the disk, and says so when it cannot.
      }
      unchanged();
    });
  }

 private:
  ReplacementFile fresh_;
  ChangeRecorder change_;
};

}  // namespace

std::string composeRecord(const RecordFields& fields) {
  std::string record;
  record.reserve(CatalogueRecord::kLength);
  appendFitted(record, fields.manufacturer, CatalogueRecord::kManufacturer);
  appendFitted(record, fields.productTypes, CatalogueRecord::kProductTypes);
  appendFitted(record, fields.telephone, CatalogueRecord::kTelephone);
  appendFitted(record, fields.catalogueMonth, CatalogueRecord::kCatalogueMonth);
  appendFitted(record, fields.catalogueYear, CatalogueRecord::kCatalogueYear);
  return record;
}

void appendRecord(Files& files, std::string_view record) {
  appendRecords(files, ChangeKind::kAdd, [&](const RecordSink& add) {
    add(record);
    return true;
  });
}

void appendRecords(Files& files, ChangeKind kind, const std::function<bool(const RecordSink& add)>& produce) {
  files.ensureFileExists("catalog.dat");
  JournalledCopy copy(files, kind);
  LineReader old = files.openForReading("catalog.dat");
  const CatalogueIdentity read = identityOfOpen(old);
  std::string_view line;
  // The new records end as the catalogue's lines do: as the last line, or, when that has no end,
  // as the line before it; CR LF when there is no line end to go by.
  std::string lastEnd;
  std::string endBefore;
  long long lines = 0;
  while (old.next(line)) {
    ++lines;
    copy.keep(line);
    copy.keep(old.lineEnd());
    endBefore = lastEnd;
    lastEnd = old.lineEnd();
  }
  const std::int64_t copied = old.bytesRead();
  old.close();
  const std::string end = !lastEnd.empty() ? lastEnd : !endBefore.empty() ? endBefore : "\r\n";
  copy.change().setLine(lines + 1);
  bool first = true;
  const RecordSink add = [&](std::string_view record) {
    if (first && lines > 0 && lastEnd.empty()) copy.insert(end);
    first = false;
    copy.insert(record);
    copy.insert(end);
    copy.change().countRecord();
  };
  // Leaving, the new file is abandoned and its temporary file removed.
  if (!produce(add)) return;
  copy.commit(files, [&] { checkUnchangedSince(files, read, copied); });
}

void replaceRecord(Files& files, long long index, std::string_view shown, const std::optional<std::string>& record) {
  files.ensureFileExists("catalog.dat");
  JournalledCopy copy(files, record ? ChangeKind::kAmend : ChangeKind::kDelete);
  copy.change().setLine(index + 1);
  LineReader old = files.openForReading("catalog.dat");
  const CatalogueIdentity read = identityOfOpen(old);
  std::string_view line;
  bool found = false;
  for (long long number = 0; old.next(line); ++number) {
    if (number != index) {
      copy.keep(line);
      copy.keep(old.lineEnd());
      continue;
    }
    // Lines found by number: one deleted or added before it meanwhile would make this another
    // record, which the change must not hit.
    if (line != shown) break;
    found = true;
    copy.remove(line);
    copy.remove(old.lineEnd());
    if (record) {
      copy.insert(*record);
      // What stood after the record's characters belongs to no field: it stays, unchanged.
      if (line.size() > CatalogueRecord::kLength) copy.insert(line.substr(CatalogueRecord::kLength));
      copy.insert(old.lineEnd());  // an amended line keeps its own end
    }
  }
  // Leaving, the new file is abandoned and its temporary file removed.
  if (!found) throw RecordChanged("the record changed meanwhile");
  const std::int64_t copied = old.bytesRead();
  old.close();
  copy.commit(files, [&] { checkUnchangedSince(files, read, copied); });
}

}  // namespace kiv
