// One chain of programs per data folder. Two copies of the suite working on one catalogue would
// overwrite each other's changes, so the first program of a chain takes an exclusive lock on the
// folder's lock file `catalog.lck` and hands it down the chain: the descriptor stays open across
// the exec that starts the next program and its number is named in the environment
// (KIV_FOLDER_LOCK), as the terminal settings are handed down. A program started on its own
// takes the lock itself. The lock belongs to the open descriptor, so it ends with the last
// program of the chain, however that program ends.
//
// A catalog.dat that is a link leads to a file that a suite in another folder may work on too
// (folders A and B each linking to one catalogue), so the chain also locks the catalog.lck beside
// the file the link leads to: the lock of that file's own folder, the very one a suite there
// takes. The file itself cannot carry the lock, as every save puts a new file in its place.
#pragma once

#include <string>

#include "error.h"
#include "file_system.h"

namespace kiv {

// The suite may not work in the folder: nothing was changed; what() says why and what to do.
class FolderRefused : public Error {
 public:
  explicit FolderRefused(const std::string& message) : Error(ErrorKind::kLock, message) {}
};

// The folder is locked by another chain; what() says so and names the process holding it.
class FolderInUse : public FolderRefused {
 public:
  using FolderRefused::FolderRefused;
};

// What a program may do in the folder, by the lock it got.
enum class FolderAccess {
  kLocked,          // locked: this chain alone works here
  kReadOnlyFolder,  // a folder this user cannot write into: nothing can be changed, nothing lost
  kKeepsNoLocks,    // a file system that keeps no locks: a change could overwrite another's
};

// What the user is told where the folder keeps no locks, on the hint line and in every refusal.
inline constexpr const char* kKeepsNoLocksHint = "THIS FOLDER KEEPS NO LOCKS : CHANGES ARE NOT SAFE HERE";

// The lock of one data folder (the working directory), every file operation of it through the
// file-system seam.
class FolderLock {
 public:
  explicit FolderLock(FileSystem& fileSystem) : fs_(fileSystem) {}
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Takes the lock of the working directory (and of the folder a linked catalog.dat leads to),
  // or keeps the one handed down when it is the lock of that folder. Throws FolderInUse, having
  // changed nothing, when another process holds it; FolderRefused when the lock file exists but
  // this user cannot open it while the folder is one the user may write (it says whose the file
  // is, its mode and how to mend it); Error when the lock file is no regular file of its own or
  // cannot be had for another reason. Only a folder this user truly cannot write into is read
  // without a lock (kReadOnlyFolder); a file system without locks gives kKeepsNoLocks.
  // A lock file made here is readable and writable by everyone who may write the folder (0666
  // less what the folder's group and others could not use anyway), whatever the umask.
  // The locks go down the chain through chain_handoff.h, which keeps the descriptors open across
  // the exec that starts the next program only.
  FolderAccess take();

  // The lock of this process, on the folder lock's part of the seam.
  static FolderLock& ofProcess();
  static FolderAccess acquire() { return ofProcess().take(); }

 private:
  // The lock of one folder through the lock file at path; the descriptor holding it, or -1 with
  // the access that leaves.
  int takeAt(const std::string& folder, const std::string& path, FolderAccess& access);
  int keepHandedDown(const std::string& path);
  int openLockFile(const std::string& folder, const std::string& path, Lock& type, FolderAccess& access);
  bool anotherHolds(int fd);
  Lock lockTypeFor(int fd);
  std::string readAll(int fd, std::size_t limit);
  std::string holderOf(int fd);
  std::string holderBeside(int fd);
  std::string noteText();
  void noteHolder(int fd);
  // Closes a descriptor of the lock file that is not kept.
  void drop(int fd) noexcept;

  FileSystem& fs_;
};

}  // namespace kiv
