/*
 * Checks that SameContent holds two files equal only when every byte and the length agree, by
 * writing pairs of files into a scratch folder and comparing them.
 */
#include "console_files.h"

#include <gtest/gtest.h>

#include <string>

#include "scratch_folder.h"

namespace {

// A program-sized file: bytes that differ from one 4 KB block to the next.
std::string Program(size_t size) {
  std::string bytes(size, '\0');
  // 7 * 4096 is a multiple of 256, so without i / 4096 every block would repeat the first: byte 0
  // is 0, byte 4096 is 1.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 4096) & 0xFF);
  return bytes;
}

TEST(ConsoleFilesTest, SameContentComparesTheWholeFiles) {
  ScratchFolder folder;
  // 12388 bytes: three full blocks and a tail of 100, so the last byte lies in a partial block.
  const std::string program = Program(3 * 4096 + 100);
  struct Case {
    const char* what;
    std::string other;
    bool same;
  };
  auto changedAt = [&](size_t at) {
    std::string other = program;
    other[at] = static_cast<char>(other[at] ^ 1);
    return other;
  };
  const Case cases[] = {
      {"a copy", program, true},
      {"the first byte differs", changedAt(0), false},
      {"a byte past the first 4 KB differs", changedAt(4096 + 17), false},
      {"the last byte differs", changedAt(program.size() - 1), false},
      {"one byte shorter", program.substr(0, program.size() - 1), false},
      {"empty", "", false},
  };
  const std::string a = folder.File("kx5", program);
  for (const Case& c : cases) {
    const std::string b = folder.File("kx6", c.other);
    EXPECT_EQ(SameContent(a, b), c.same) << c.what;
    // Swapped, so that the shorter file also comes first.
    EXPECT_EQ(SameContent(b, a), c.same) << c.what;
  }
  EXPECT_TRUE(SameContent(folder.File("empty1", ""), folder.File("empty2", "")));
  // What cannot be read as a regular file is never the same.
  EXPECT_FALSE(SameContent(a, (folder.path() / "missing").string()));
  // Even one and the same path gives false when it names a folder.
  EXPECT_FALSE(SameContent(folder.path().string(), folder.path().string()));
}

}  // namespace
