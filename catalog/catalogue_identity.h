// Which file a change of catalog.dat read: a new version that another program put in place is
// another file, and one written where it lies has another size and change time (which, unlike the
// modification time, nothing can set back). A change looks again at the very last moment, once
// its new version is on the disk and only the rename is left, so that what another writes until
// then is never lost.
#pragma once

#include <cstdint>

#include "files.h"

namespace kiv {

struct CatalogueIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = -1;
  std::int64_t changedSeconds = 0;
  std::int64_t changedNanoseconds = 0;
  friend bool operator==(const CatalogueIdentity&, const CatalogueIdentity&) = default;
};

inline CatalogueIdentity identityOf(const FileStatus& st) {
  return {st.device, st.inode, st.size, st.changedSeconds, st.changedNanoseconds};
}

// The catalogue as it is being read, by a LineReader or a BlockReader: the file open, whatever
// its name leads to by now.
template <class Reader>
CatalogueIdentity identityOfOpen(Reader& reader) {
  FileStatus st;
  return reader.fileStatus(st) ? identityOf(st) : CatalogueIdentity{};
}

// Whether catalog.dat (through the user's link if it is one) is still the file read, of the same
// size and change time, and all of it was read.
inline bool stillAsRead(Files& files, const CatalogueIdentity& read, std::int64_t bytesRead) {
  FileStatus st;
  return files.fileSystem().status(files.resolve("catalog.dat"), st) == 0 && identityOf(st) == read &&
         bytesRead == read.size;
}

}  // namespace kiv
