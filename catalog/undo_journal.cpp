#include "undo_journal.h"

#include <cerrno>
#include <charconv>
#include <stdexcept>

#include "block_reader.h"
#include "catalogue_identity.h"
#include "hex.h"

namespace kiv {
namespace {

constexpr std::string_view kJournal = kUndoJournalFile;
constexpr std::string_view kHeading = "KIV-UNDO 1\n";
// The bytes of a change put in that the journal keeps to show: a few records.
constexpr std::size_t kShownBytes = 4096;
// Longer than any journal of 100 changes of records (each takes out one line at most, or what
// a line of catalog.dat can hold): a longer file is none of the suite's.
constexpr std::size_t kLongestJournal = 64 * 1024 * 1024;

constexpr const char* kKindNames[] = {"add", "amend", "delete", "import"};

// A file of the data folder, to be read as raw bytes.
BlockReader openRaw(Files& files, std::string_view name) {
  std::string path = files.resolve(name);
  const int fd = files.attempt([&] { return files.openPlainForReading(path); });
  return BlockReader(files, std::move(path), fd);
}

std::string hex(const std::array<std::uint8_t, 32>& digest) { return toHex(digest.data(), digest.size()); }

std::string formatEntry(const JournalEntry& e) {
  std::string out = "change ";
  out += kKindNames[static_cast<int>(e.kind)];
  for (const long long n : {e.line, e.records, e.offset, static_cast<long long>(e.removed.size()), e.insertedLength,
                            static_cast<long long>(e.shown.size()), e.before.size}) {
    out += ' ' + std::to_string(n);
  }
  out += ' ' + hex(e.before.digest) + ' ' + std::to_string(e.after.size) + ' ' + hex(e.after.digest) + '\n';
  out += e.removed;
  out += e.shown;
  out += '\n';
  return out;
}

// The journal departs from the form the suite writes.
[[noreturn]] void notAsTheSuiteWritesIt() {
  throw JournalUnreadable("read the undo journal", "it is not as the suite writes it");
}

// Reads the journal's text strictly: any departure from the form is the journal's fault.
class JournalParser {
 public:
  explicit JournalParser(std::string_view text) : text_(text) {}

  std::vector<JournalEntry> entries() {
    if (!text_.starts_with(kHeading)) fail();
    text_.remove_prefix(kHeading.size());
    std::vector<JournalEntry> all;
    while (!text_.empty()) all.push_back(entry());
    return all;
  }

 private:
  [[noreturn]] static void fail() { notAsTheSuiteWritesIt(); }
  std::string_view word(char end = ' ') {
    const std::size_t at = text_.find(end);
    if (at == std::string_view::npos || at == 0) fail();
    const std::string_view w = text_.substr(0, at);
    text_.remove_prefix(at + 1);
    return w;
  }
  long long number(char end = ' ') {
    const std::string_view w = word(end);
    long long n = 0;
    const auto [rest, error] = std::from_chars(w.data(), w.data() + w.size(), n);
    if (error != std::errc() || rest != w.data() + w.size() || n < 0) fail();
    return n;
  }
  std::array<std::uint8_t, 32> digest(char end) {
    std::array<std::uint8_t, 32> d{};
    if (!fromHex(word(end), d.data(), d.size(), HexCase::kEither)) fail();
    return d;
  }
  std::string bytes(long long length) {
    if (static_cast<unsigned long long>(length) > text_.size()) fail();
    std::string b(text_.substr(0, static_cast<std::size_t>(length)));
    text_.remove_prefix(static_cast<std::size_t>(length));
    return b;
  }
  JournalEntry entry() {
    if (word() != "change") fail();
    JournalEntry e;
    const std::string_view kind = word();
    bool known = false;
    for (int k = 0; k < 4; ++k) {
      if (kind == kKindNames[k]) e.kind = static_cast<ChangeKind>(k), known = true;
    }
    if (!known) fail();
    e.line = number();
    e.records = number();
    e.offset = number();
    const long long removed = number();
    e.insertedLength = number();
    const long long shown = number();
    e.before.size = number();
    e.before.digest = digest(' ');
    e.after.size = number();
    e.after.digest = digest('\n');
    if (e.offset + removed > e.before.size || e.offset + e.insertedLength > e.after.size || shown > e.insertedLength) {
      fail();
    }
    e.removed = bytes(removed);
    e.shown = bytes(shown);
    if (bytes(1) != "\n") fail();
    return e;
  }

  std::string_view text_;
};

// Drops the newest changes that the catalogue in this state never took, or that were undone:
// the catalogue is as they found it, not as they left it.
void dropChangesNotTaken(std::vector<JournalEntry>& entries, const ContentState& now) {
  while (!entries.empty() && entries.back().after != now && entries.back().before == now) entries.pop_back();
}

void writeJournal(Files& files, const std::vector<JournalEntry>& entries) {
  // The journal is for whoever may change the catalogue: in a folder a group shares, the next
  // member reads and replaces it as they do catalog.dat, whatever the umask of the one who wrote it.
  ReplacementFile fresh = files.startAfresh(kJournal, files.permissionsOf("catalog.dat"));
  fresh.write(kHeading);
  const std::size_t first = entries.size() > kJournalChanges ? entries.size() - kJournalChanges : 0;
  for (std::size_t i = first; i < entries.size(); ++i) fresh.write(formatEntry(entries[i]));
  fresh.commit();
}

}  // namespace

ContentDigest::ContentDigest() { sha256_init(&context_); }

void ContentDigest::add(std::string_view bytes) {
  sha256_update(&context_, bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
  size_ += static_cast<long long>(bytes.size());
}

ContentState ContentDigest::state() const {
  sha256_ctx copy = context_;
  ContentState state;
  state.size = size_;
  sha256_digest(&copy, state.digest.size(), state.digest.data());
  return state;
}

void ChangeRecorder::keep(std::string_view bytes) {
  before_.add(bytes);
  after_.add(bytes);
  if (entry_.removed.empty() && entry_.insertedLength == 0) {
    entry_.offset += static_cast<long long>(bytes.size());
  } else {
    placed_ = true;
  }
}

void ChangeRecorder::remove(std::string_view bytes) {
  if (placed_) throw std::logic_error("a change of the catalogue in two places");
  before_.add(bytes);
  entry_.removed.append(bytes);
}

void ChangeRecorder::insert(std::string_view bytes) {
  if (placed_) throw std::logic_error("a change of the catalogue in two places");
  after_.add(bytes);
  entry_.insertedLength += static_cast<long long>(bytes.size());
  if (entry_.shown.size() < kShownBytes) entry_.shown.append(bytes.substr(0, kShownBytes - entry_.shown.size()));
}

JournalEntry ChangeRecorder::finish() const {
  JournalEntry entry = entry_;
  entry.before = before_.state();
  entry.after = after_.state();
  return entry;
}

std::vector<JournalEntry> readJournal(Files& files) {
  if (!files.exists(kJournal)) return {};
  BlockReader reader = openRaw(files, kJournal);
  std::string text;
  for (std::string_view block = reader.next(); !block.empty(); block = reader.next()) {
    text.append(block);
    if (text.size() > kLongestJournal) notAsTheSuiteWritesIt();  // no journal is that long
  }
  reader.close();
  return JournalParser(text).entries();
}

namespace {

// The changes of the journal, none when it cannot be read: what cannot be read cannot be undone,
// and the journal written next starts afresh.
std::vector<JournalEntry> readableChanges(Files& files) {
  try {
    return readJournal(files);
  } catch (const JournalUnreadable&) {
    return {};
  }
}

}  // namespace

void journalChange(Files& files, const JournalEntry& entry) {
  if (entry.before == entry.after) return;  // nothing to undo
  std::vector<JournalEntry> entries = readableChanges(files);
  dropChangesNotTaken(entries, entry.before);
  entries.push_back(entry);
  writeJournal(files, entries);
}

ContentState catalogueState(Files& files) {
  ContentDigest digest;
  if (!files.exists("catalog.dat")) return digest.state();
  BlockReader reader = openRaw(files, "catalog.dat");
  for (std::string_view block = reader.next(); !block.empty(); block = reader.next()) digest.add(block);
  reader.close();
  return digest.state();
}

std::optional<LastChange> lastChange(Files& files) {
  std::vector<JournalEntry> entries = readJournal(files);
  if (entries.empty()) return std::nullopt;
  const ContentState now = catalogueState(files);
  dropChangesNotTaken(entries, now);
  if (entries.empty()) return std::nullopt;
  return LastChange{entries.back(), entries.back().after == now};
}

std::optional<Error> undoChange(Files& files, const JournalEntry& entry) {
  if (!files.exists("catalog.dat")) throw ChangedSince();
  ReplacementFile fresh = files.startReplacement("catalog.dat");
  BlockReader reader = openRaw(files, "catalog.dat");
  const CatalogueIdentity identity = identityOfOpen(reader);
  ContentDigest read;
  ContentDigest written;
  const auto put = [&](std::string_view bytes) {
    fresh.write(bytes);
    written.add(bytes);
  };
  // The bytes before the change and after what it put in are copied; in its place go the bytes
  // it took out.
  const long long insertedEnd = entry.offset + entry.insertedLength;
  long long at = 0;
  bool restored = false;
  for (std::string_view block = reader.next(); !block.empty(); block = reader.next()) {
    read.add(block);
    const long long start = at;
    at += static_cast<long long>(block.size());
    const auto part = [&](long long from, long long to) {
      from = std::max(from, start);
      to = std::min(to, at);
      return from < to ? block.substr(static_cast<std::size_t>(from - start), static_cast<std::size_t>(to - from))
                       : std::string_view();
    };
    put(part(0, entry.offset));
    if (!restored && at >= entry.offset) {
      put(entry.removed);
      restored = true;
    }
    put(part(insertedEnd, at));
  }
  if (!restored && at == entry.offset) {
    put(entry.removed);
    restored = true;
  }
  const std::int64_t bytesRead = reader.bytesRead();
  reader.close();
  if (!restored || read.state() != entry.after) throw ChangedSince();
  if (written.state() != entry.before) {
    throw JournalUnreadable({}, "the change does not fit the catalogue it names");
  }
  // Looked at again once the catalogue as it was is on the disk, right before the rename, so
  // that what another wrote meanwhile is never lost.
  fresh.commit([&] {
    if (!stillAsRead(files, identity, bytesRead)) throw ChangedSince();
  });
  // The catalogue is as it was: the change, no longer taken, goes from the journal.
  std::vector<JournalEntry> entries = readableChanges(files);
  dropChangesNotTaken(entries, entry.before);
  try {
    writeJournal(files, entries);
  } catch (const Error& error) {
    return error;
  }
  return std::nullopt;
}

}  // namespace kiv
