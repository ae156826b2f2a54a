#ifndef KORVANA_TESTS_TEMP_FOLDER_H_
#define KORVANA_TESTS_TEMP_FOLDER_H_

#include <stdlib.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

// A folder of a test's own: a new name under TEST_TMPDIR, else TMPDIR, else
// /tmp, made by mkdtemp, so that two checkouts testing on one machine at
// once never share a folder. PREFIX says whose folder it is.
inline std::filesystem::path MakeTempFolder(const std::string& prefix) {
  std::string base = "/tmp";
  for (const char* name : {"TEST_TMPDIR", "TMPDIR"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') {
      base = value;
      break;
    }
  }
  std::string pattern = base + "/" + prefix + "-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) {
    throw std::runtime_error("mkdtemp " + pattern + ": " + std::strerror(errno));
  }
  return std::filesystem::canonical(buffer.data());
}

#endif  // KORVANA_TESTS_TEMP_FOLDER_H_
