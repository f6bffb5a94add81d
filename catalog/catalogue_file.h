// Changing catalog.dat: a record appended, replaced or removed. The new file is written under a
// temporary name and renamed over the old one after every write and the close were checked, so
// the catalogue is never lost or half written; every line the change does not touch is copied
// byte for byte, line end included. Each change is kept in the undo journal (undo_journal.h)
// before the new file takes the old one's place.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "files.h"
#include "undo_journal.h"

namespace kiv {

// The five fields as the editor took them, each already at its width (CatalogueRecord).
struct RecordFields {
  std::string manufacturer;
  std::string productTypes;
  std::string telephone;
  std::string catalogueMonth;  // a month word or "?????????"
  std::string catalogueYear;   // digits or "????"
};

// The characters of the record, each field cut or filled with blanks to its width.
std::string composeRecord(const RecordFields& fields);

// Appends the record at the end, ended as the catalogue's lines are (the last line's end; when
// it has none, the end of the line before; CR LF when neither has one); a last line without its
// line end gets that end first.
void appendRecord(Files& files, std::string_view record);
// Receives one record, of CatalogueRecord::kLength characters, to append.
using RecordSink = std::function<void(std::string_view record)>;
// Appends the records that produce hands to add, each as appendRecord appends one, all in one
// new version of the file; when produce returns false (or throws), nothing is written. A change
// of the given kind in the undo journal; appending nothing writes nothing.
void appendRecords(Files& files, ChangeKind kind, const std::function<bool(const RecordSink& add)>& produce);
// The line a change was to replace or remove no longer holds the record the user was shown: the
// catalogue was changed meanwhile, and nothing was written.
class RecordChanged : public Error {
 public:
  explicit RecordChanged(std::string_view why) : Error(ErrorKind::kFile, "catalog.dat", {}, why) {}
};

// Replaces line number `index` (from 0) by the record, or removes it when there is none, provided
// that line is still byte for byte `shown`; throws RecordChanged, leaving the file as it was,
// when it is not (or the file has no such line any more). The characters of the old line past
// the record's follow the new record unchanged, and the line keeps its end.
void replaceRecord(Files& files, long long index, std::string_view shown, const std::optional<std::string>& record);

}  // namespace kiv
