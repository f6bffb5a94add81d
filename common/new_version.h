// A new version of a file: the one way the suite puts a new file in place. It is written under
// a temporary name beside the file it becomes ("<stem>~kiv-" and six letters or digits), where an
// ending signal finds it and removes it. While it is written it holds a record lock on its
// temporary file, so that a clean-up of what killed runs left (removeStrayTemporaryFilesIn), in a
// folder another running suite writes in too (a PDF folder, the folder a linked catalogue lies
// in), never takes it. Closing it or letting it go abandons it; only commit() puts it in place, by
// one rename over the old file (or, for a name that must never be overwritten, under a name not
// yet taken). What must outlive a power cut is written to the disk before the rename and its
// folder after it; what only passes along a chain is put in place by the rename alone. Every
// operation goes through the file-system seam. Failures are told by the owner's Failure, in its
// own words: the temporary name is never shown.
//
// The states of a new version, as git's tempfile.h draws its own:
//
//          create()        write()              commit()
//   (none) -------> made --------> written -----------------> synced ----------------> committed
//                    |                |    the file to the disk   |  rename, then the       ^
//                    |                |                           |  folder to the disk     |
//                    |                +---------------------------|-------------------------+
//                    |                |  kChain: the rename alone |
//                    v                v                           v
//                  abandoned: abandon(), letting it go, or a failure of any step; the temporary
//                  file is removed and the old file stays as it was
//
// closeDescriptor() and releaseDescriptor() leave a version written, its descriptor closed or
// handed to a draft that reopens the temporary file by name; takeOver() gives a version the
// contents of another, which then holds nothing. From made until committed or abandoned the
// temporary name is where an ending signal finds it. (A failure to write the folder to the disk
// after the rename, kDurable, comes when the file already stands committed.)
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "error.h"
#include "file_system.h"
#include "steps.h"

namespace kiv {

class NewVersion {
 public:
  // What failed on the way.
  enum class Stage {
    kCreate,      // making the temporary file
    kWrite,       // writing bytes into it (write())
    kSync,        // writing it to the disk
    kClose,       // closing it
    kPlace,       // the rename (or link) that puts it in place
    kSyncFolder,  // writing the folder to the disk, where that is required (commitUnderNewName)
    kTakeOver,    // taking over the contents of another new version
    kDurable,     // writing the folder to the disk after the rename (commit): the new file stands
  };
  static constexpr std::size_t kStages = 8;
  // The words of the operation that failed, for each stage in its order, as its owner tells the
  // user: "<subject>: cannot <operation>: <why>".
  using StageWords = std::array<std::string_view, kStages>;
  // The words most new versions say for each stage, in order; the making of the scratch file and
  // the taking over of another's contents in the owner's own words.
  static constexpr StageWords usualStageWords(std::string_view create, std::string_view takeOver) {
    return {create, "write", "write to the disk", "close", "put its new version in place", "write to the disk",
            takeOver, "write to the disk"};
  }
  // Throws the Error that tells of the failure (stage, errno and, for kPlace, the name aimed at).
  using Failure = std::function<void(Stage stage, int errnoValue, const std::string& name)>;
  // What the new version must outlive once it is in place.
  enum class Lasting {
    kPowerCut,  // the user's files and the reports a user keeps: the file is written to the disk
                // before the rename, and its folder after
    kChain,     // a file that only passes from one program to the next within a chain, or shows
                // the screen: after a power cut the chain is gone and its next run makes it anew,
                // so the rename alone puts it in place
  };

  NewVersion(FileSystem& fileSystem, Failure failure, Lasting lasting = Lasting::kPowerCut);
  // A new version whose failures are Errors of the kind, "<subject>: cannot <words of the
  // stage>: <why>".
  NewVersion(FileSystem& fileSystem, std::string subject, const StageWords& words, ErrorKind kind,
             Lasting lasting = Lasting::kPowerCut);
  NewVersion(NewVersion&& other) noexcept;
  NewVersion& operator=(NewVersion&&) = delete;
  NewVersion(const NewVersion&) = delete;
  ~NewVersion();

  // Makes the temporary file beside target, named after stem (target when empty), open for
  // writing, with the mode. When refused is given, a folder that refuses the file (EACCES, EROFS,
  // EPERM) is no failure: its errno goes there and false is returned, holding nothing. Otherwise
  // a failure goes to the Failure (kCreate).
  bool create(const std::string& target, unsigned mode, const std::string& stem = {}, int* refused = nullptr);
  // Writes every byte into the temporary file (kWrite). What went leaves bytes, so that a retry
  // of the step writes only the rest.
  void write(std::string_view& bytes);
  bool holds() const { return !temporary_.empty(); }
  // Open for writing until closed or committed; -1 after.
  int descriptor() const { return fd_; }
  const std::string& temporaryPath() const { return temporary_; }
  // The file it will replace, when that is known only at the end (the spelling the folder has).
  void setTarget(std::string target) { target_ = std::move(target); }
  // Closes the descriptor, keeping the contents for later: a draft reopens its temporary file by
  // name. A failure goes to the Failure (kClose).
  void closeDescriptor();
  // Hands the open descriptor to the caller, who closes it; the contents stay for later.
  int releaseDescriptor() noexcept {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Takes the contents of other, which holds nothing afterwards (one rename; kPlace).
  void takeOver(NewVersion& other);

  // Puts the file in place of target by one rename, each of the disk write and the rename a step
  // of the runner (a failure goes to its policy, which may retry it); on a failure of those the
  // new version is abandoned and the old file stays. beforePlacing, when given, runs right before
  // the rename, once the file is on the disk (a last look that may throw to abandon it). The
  // folder is written to the disk after, a step too: when that fails, the new file stands in
  // place but its name might not outlive a power cut, and the Failure tells so (kDurable). A
  // version that lasts for the chain alone is closed and renamed, nothing written to the disk.
  void commit(StepRunner& steps, const std::function<void()>& beforePlacing = {});
  // Puts the file in place under the first name that nameFor(1), nameFor(2), ... gives that is not
  // yet taken, never overwriting a file (a rename that refuses to replace, or a link on a file
  // system that has no such rename); the folder must reach the disk too, or the file goes again
  // (kSyncFolder), so that a retry makes it anew and never a second copy. Returns the name.
  std::string commitUnderNewName(StepRunner& steps, const std::function<std::string(int)>& nameFor);
  // Closes the descriptor, if open, and removes the temporary file. Never fails.
  void abandon() noexcept;

 private:
  // Writes the file to the disk and closes it: through its open descriptor, or through a new one
  // when it was closed.
  void syncAndClose(StepRunner& steps);
  // The file has its name now: nothing more to remove.
  void placed() noexcept;
  // Locks the temporary file just made through a descriptor of its own, kept until it is placed or
  // abandoned; false when a clean-up took the file meanwhile (a new name is wanted then). Where
  // no lock can be had the file goes on without one.
  bool holdLock() noexcept;

  FileSystem& fs_;
  Failure failure_;
  Lasting lasting_;
  std::string target_;
  std::string temporary_;  // empty when nothing is held
  int slot_ = -1;          // where the ending-signal handler finds the temporary name
  int fd_ = -1;
  int lockFd_ = -1;  // holds the record lock on the temporary file
};

// Writes a closed file to the disk: fsync(2) on a descriptor open for reading writes out what
// every descriptor of the file wrote. The errno of a failure, 0 when it succeeded.
int syncClosedFile(FileSystem& fileSystem, const std::string& path) noexcept;
// Writes the folder that holds path to the disk after a rename in it, so that the new name
// outlives a power cut. The errno of a failure, 0 when it succeeded.
int syncFolderOf(FileSystem& fileSystem, const std::string& path) noexcept;

// Whether name is a temporary name of the suite's pattern.
bool isTemporaryName(std::string_view name);
// The part of a temporary name before its mark: the file it was to become.
std::string_view temporaryNameStem(std::string_view name);

// Removes a temporary file, trying once more when that fails. Never fails.
void removeTemporaryFile(FileSystem& fileSystem, const std::string& path) noexcept;

// Removes the temporary files in the folder that killed runs left: names of the suite's pattern
// whose stem isOwnStem takes, plain files of this user, and only those whose writer holds them no
// longer (no lock on them; one whose lock cannot be asked about, where the file system keeps no
// locks, stays). Never fails: a file that stays is no reason not to go on.
void removeStrayTemporaryFilesIn(FileSystem& fileSystem, const std::string& folder,
                                 const std::function<bool(std::string_view stem)>& isOwnStem) noexcept;


// Removes the temporary files of the new versions in progress, each by remove. Async-signal-safe
// when remove is: for the handlers of the signals that end a program.
void removeTemporaryFilesInProgress(void (*remove)(const char* path) noexcept) noexcept;

}  // namespace kiv
