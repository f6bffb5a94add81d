// The frame of a module program: its name, the console, the open files, and the ways a module
// ends (starting the next program, or returning to the operating system).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "files.h"
#include "platform_api.h"
#include "printer_channel.h"
#include "text_console.h"

namespace kiv {

class Frame {
 public:
  // Every file operation goes through the file system given (a test's faulting one, or the
  // process's).
  Frame(std::string moduleName, Platform platform, FileSystem& fileSystem);
  // The file system is the platform's.
  Frame(std::string moduleName, Platform platform) : Frame(std::move(moduleName), platform, platform.files) {}
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;

  const std::string& moduleName() const { return moduleName_; }
  TextConsole& console() { return console_; }
  Files& files() { return files_; }
  int currentYear() { return platform_.clock.currentYear(); }
  Clock& clock() { return platform_.clock; }

  // The first step of every module: every file closed. (The screen is already the one the
  // previous program left: the entry point took it over with the terminal or the scripted
  // console, before the frame was made.)
  void moduleStartup();
  // Removes the work files' drafts not put in place, closes every open file (a failure to close
  // is an Error: nothing written is lost silently), shows the screen, and replaces this program
  // by the named one. Throws Error when the program
  // cannot be started; never returns otherwise.
  [[noreturn]] void startProgram(std::string_view name);
  bool programExists(std::string_view name) { return platform_.launcher.programExists(name); }
  // The words the menu's prompt says when the menu program starts next.
  void handDownMenuNotice(std::string_view words) { platform_.launcher.handDownMenuNotice(words); }
  // Leaves the suite for the operating system, the last step of a module that starts no other
  // program: the colours 7/8, every file closed and the screen shown as the shell gets it. No
  // failure: the module's steps end after it, and the program's entry point puts the terminal
  // back and ends with status 0. Throws Error when a file cannot be closed.
  void exitToSystem();
  // The end of the module's steps: every file closed and the screen shown for the end, once
  // (after exitToSystem nothing more is done). Throws Error when a file cannot be closed.
  void endModule();

  // The printer channel, whose steps run under the same failure policy as the files'.
  PrinterChannel& printer() { return printer_; }
  // Closes every file and the printer channel; reports the first failure after closing all.
  void closeAll();
  void closeAllQuietly() noexcept;

  // From now on every failing step of a file or device goes to the policy (the printer-error
  // prompt); it stays so until the module ends.
  void setFailurePolicy(std::unique_ptr<FailurePolicy> policy);
  // Failing steps end the module again (the user has given up at the prompt: closing what is
  // left must not bring the prompt back).
  void disarmFailurePolicy() { files_.setFailurePolicy(nullptr); }

 private:
  std::string moduleName_;
  Platform platform_;
  TextConsole console_;
  Files files_;
  PrinterChannel printer_;
  std::unique_ptr<FailurePolicy> policy_;
  bool ended_ = false;
};

}  // namespace kiv
