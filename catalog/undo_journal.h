// The undo journal, catalog.undo in the data folder: the last 100 changes to catalog.dat, each
// with where it was, the bytes it took out, how many it put in (and the first of them, to show),
// and the size and SHA-256 digest of the catalogue before and after it. A change is written to
// the journal, and the journal to the disk, before the catalogue is replaced; undoing puts the
// catalogue back first and then drops the change from the journal. So after a crash or a failed
// step the journal may hold a change the catalogue never took (or one already undone): its
// digest before is the catalogue's, its digest after is not, and such a change counts for
// nothing. A change is undone only while the catalogue is byte for byte as it left it.
#pragma once

#include <nettle/sha2.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files.h"

namespace kiv {

inline constexpr std::size_t kJournalChanges = 100;

enum class ChangeKind { kAdd, kAmend, kDelete, kImport };

// A file's contents as the journal knows them.
struct ContentState {
  long long size = 0;
  std::array<std::uint8_t, 32> digest{};  // SHA-256
  friend bool operator==(const ContentState&, const ContentState&) = default;
};

// The digest of contents read or written piece by piece.
class ContentDigest {
 public:
  ContentDigest();
  void add(std::string_view bytes);
  ContentState state() const;

 private:
  sha256_ctx context_;
  long long size_ = 0;
};

struct JournalEntry {
  ChangeKind kind = ChangeKind::kAdd;
  long long line = 0;     // the first line the change touched, from 1
  long long records = 0;  // the records it added (an import's)
  long long offset = 0;   // where in the file it begins
  std::string removed;    // the bytes it took out
  long long insertedLength = 0;
  std::string shown;  // the first of the bytes it put in (a few lines at most)
  ContentState before;
  ContentState after;
};

// What a change does to the catalogue, gathered while its new version is written: the bytes
// copied as they were, and then, in one place, those it took out and those it put in.
class ChangeRecorder {
 public:
  ChangeRecorder(ChangeKind kind, long long line) {
    entry_.kind = kind;
    entry_.line = line;
  }
  void keep(std::string_view bytes);
  void remove(std::string_view bytes);
  void insert(std::string_view bytes);
  void countRecord() { ++entry_.records; }
  void setLine(long long line) { entry_.line = line; }
  // The change, its digests taken.
  JournalEntry finish() const;
  // Whether the change takes out or puts in anything.
  bool changesAnything() const { return !entry_.removed.empty() || entry_.insertedLength != 0; }

 private:
  JournalEntry entry_;
  ContentDigest before_;
  ContentDigest after_;
  bool placed_ = false;  // the changed place is behind: only copies may follow
};

inline constexpr std::string_view kUndoJournalFile = "catalog.undo";

// The journal cannot be read: it is no journal of the suite, or it is cut short.
class JournalUnreadable : public Error {
 public:
  // "catalog.undo: cannot <operation>: <why>", or "catalog.undo: <why>" without an operation.
  JournalUnreadable(std::string_view operation, std::string_view why)
      : Error(ErrorKind::kFile, kUndoJournalFile, operation, why) {}
};

// The changes, the oldest first; none when there is no journal. Throws JournalUnreadable, or
// Error when it cannot be read.
std::vector<JournalEntry> readJournal(Files& files);
// Adds the change, dropping the oldest past the last 100 and those that the catalogue never
// took, and puts the new journal in place (written to the disk). A journal that cannot be read
// gives way to one that holds this change alone. Throws Error.
void journalChange(Files& files, const JournalEntry& entry);

// The last change to undo, when there is one: with whether the catalogue is still as it left it.
struct LastChange {
  JournalEntry entry;
  bool catalogueAsLeft = false;
};
// Throws JournalUnreadable, or Error when the journal or the catalogue cannot be read.
std::optional<LastChange> lastChange(Files& files);

// The catalogue changed since the change was made: nothing was undone.
class ChangedSince : public Error {
 public:
  ChangedSince() : Error(ErrorKind::kFile, "catalog.dat", {}, "the catalogue changed since this change was made") {}
};
// Puts catalog.dat back as it was before the change, byte for byte, provided it is still as the
// change left it (else ChangedSince, nothing written), then drops the change from the journal.
// Throws Error, leaving the catalogue as it was, when a step fails before the catalogue is back.
// A journal that cannot be written after that is no failure of the undo (the change it keeps
// counts for nothing now): its Error is returned.
std::optional<Error> undoChange(Files& files, const JournalEntry& entry);

// The digest of catalog.dat as it stands (an empty state when it is missing). Throws Error.
ContentState catalogueState(Files& files);

}  // namespace kiv
