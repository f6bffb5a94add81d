// A fresh temporary working directory for the length of a test; the old one comes back after.
#pragma once

#include <string>

namespace kiv::testing {

class ScratchDirectory {
 public:
  // With enter, the process works in the new directory until the object goes.
  explicit ScratchDirectory(bool enter = true);
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  void write(const std::string& name, const std::string& bytes) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;

 private:
  std::string path_;
  std::string previous_;
};

}  // namespace kiv::testing
