// Which file a change of catalog.dat read: a new version that another program put in place is
// another file, and one written where it lies has another size and change time (which, unlike the
// modification time, nothing can set back). A change looks again at the very last moment, once
// its new version is on the disk and only the rename is left, so that what another writes until
// then is never lost.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include "files.h"

namespace kiv {

struct CatalogueIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = -1;
  long long changedSeconds = 0;
  long long changedNanoseconds = 0;
  friend bool operator==(const CatalogueIdentity&, const CatalogueIdentity&) = default;
};

inline CatalogueIdentity identityOf(const struct stat& st) {
  return {st.st_dev, st.st_ino, st.st_size, st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
}

// Whether catalog.dat (through the user's link if it is one) is still the file read, of the same
// size and change time, and all of it was read.
inline bool stillAsRead(Files& files, const CatalogueIdentity& read, off_t bytesRead) {
  struct stat st;
  return files.fileSystem().status(files.resolve("catalog.dat"), st) == 0 && identityOf(st) == read &&
         bytesRead == read.size;
}

}  // namespace kiv
