// One chain of programs per data folder. Two copies of the suite working on one catalogue would
// overwrite each other's changes, so the first program of a chain takes an exclusive lock on the
// folder's lock file `catalog.lck` and hands it down the chain: the descriptor stays open across
// the exec that starts the next program and its number is named in the environment
// (KIV_FOLDER_LOCK), as the terminal settings are handed down. A program started on its own
// takes the lock itself. The lock belongs to the open descriptor, so it ends with the last
// program of the chain, however that program ends.
#pragma once

#include <string>

#include "error.h"
#include "file_system.h"

namespace kiv {

// The folder is locked by another chain; what() says so and names the process holding it.
class FolderInUse : public Error {
 public:
  explicit FolderInUse(const std::string& message) : Error(ErrorKind::kLock, message) {}
};

// The lock of one data folder (the working directory), every file operation of it through the
// file-system seam.
class FolderLock {
 public:
  explicit FolderLock(FileSystem& fileSystem) : fs_(fileSystem) {}
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Takes the lock of the working directory, or keeps the one handed down when it is the lock of
  // this folder. Throws FolderInUse, having changed nothing, when another process holds it;
  // throws Error when the lock file cannot be opened or is no regular file. Where no lock can be
  // had at all (a folder this user may not write, a file system without locks) the program goes
  // on without one: returns false then, true when the folder is locked.
  // The lock goes down the chain through chain_handoff.h, which keeps the descriptor open across
  // the exec that starts the next program only.
  bool take();

  // The lock of this process, on the folder lock's part of the seam.
  static FolderLock& ofProcess();
  static bool acquire() { return ofProcess().take(); }

 private:
  int keepHandedDown();
  bool anotherHolds(int fd);
  Lock lockTypeFor(int fd);
  std::string readAll(int fd, std::size_t limit);
  std::string holderOf(int fd);
  std::string holderBeside(int fd);
  void noteHolder(int fd);
  // Closes a descriptor of the lock file that is not kept.
  void drop(int fd) noexcept;

  FileSystem& fs_;
};

}  // namespace kiv
