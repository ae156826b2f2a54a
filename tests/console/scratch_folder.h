// A folder of its own for one test, under TEST_TMPDIR or TMPDIR (else
// /tmp), made with mkdtemp so that tests run at once never share one, and
// removed with what it holds at the test's end.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

class ScratchFolder {
 public:
  ScratchFolder() {
    std::string base = "/tmp";
    for (const char* variable : {"TMPDIR", "TEST_TMPDIR"}) {
      const char* value = std::getenv(variable);
      if (value != nullptr && *value != '\0') base = value;
    }
    std::string pattern = base + "/kx5-test-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) ADD_FAILURE() << "mkdtemp: " << errno;
    path_ = std::filesystem::canonical(name.data());
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Writes the file `name` in the folder and gives its path.
  std::string File(const std::string& name, const std::string& bytes) const {
    const std::filesystem::path file = path_ / name;
    std::ofstream(file, std::ios::binary) << bytes;
    return file.string();
  }

  // What the file `name` in the folder holds.
  std::string Read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::filesystem::path path_;
};
