#include "console_linux_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text_encoding.h"

namespace {

std::string Cp1250(const std::string& utf8) {
  std::string bytes;
  EXPECT_TRUE(Utf8ToCp1250(utf8, &bytes, nullptr)) << utf8;
  return bytes;
}

const std::string kMark = "\xEF\xBB\xBF";

// How a text is judged and converted, whole (a command-line word), and read
// as a file the way the diary is.
struct Judged {
  std::string what;
  std::string bytes;
  std::string cp1250;
};

std::vector<Judged> JudgedTexts() {
  return {
      {"ASCII", "7.3. text\r\n", "7.3. text\r\n"},
      {"UTF-8", "Pondělí Úterý", Cp1250("Pondělí Úterý")},
      {"UTF-8 after ASCII", "7.3. Připomínka", Cp1250("7.3. Připomínka")},
      {"the mark skipped", kMark + "7.3. Úterní", Cp1250("7.3. Úterní")},
      {"the mark alone", kMark, ""},
      {"Windows-1250", Cp1250("Pondělí Úterý"), Cp1250("Pondělí Úterý")},
      // The first byte above 0x7F decides: ì l is no UTF-8, so the later
      // bytes of a UTF-8 look stay as they are.
      {"Windows-1250 that later looks like UTF-8", Cp1250("Pondělí") + "Ä›",
       Cp1250("Pondělí") + "Ä›"},
      {"UTF-8 later holding Windows-1250", "ě" + Cp1250("ě") + "x", Cp1250("ě") + "?x"},
      // A character the code page lacks becomes "?", from two to four bytes.
      {"beyond the code page", "mañana ✓ 𝄞!", "ma?ana ? ?!"},
      // A malformed sequence after the decision is one "?" for its lead and
      // the continuation bytes that fit it; a line end is never swallowed.
      {"a sequence cut by a line end", "ě\xE2\x82\nx", Cp1250("ě") + "?\nx"},
      {"a stray continuation byte", "ě\x80\x80", Cp1250("ě") + "??"},
      {"a cut sequence at the end", "ě\xF0\x9F\x98", Cp1250("ě") + "?"},
      // An overlong form, a surrogate, a value above U+10FFFF and bytes no
      // UTF-8 holds are not well-formed, so a text that starts so is
      // Windows-1250.
      {"overlong first", "\xC0\xAFx", "\xC0\xAFx"},
      {"surrogate first", "\xED\xA0\x80", "\xED\xA0\x80"},
      {"above U+10FFFF first", "\xF4\x90\x80\x80", "\xF4\x90\x80\x80"},
      {"F5 first", "\xF5\x80", "\xF5\x80"},
      {"cut at the end first", "x\xC4", "x\xC4"},
      {"a mark cut short", "\xEF\xBB", "\xEF\xBB"},
      // The undefined bytes of the code page come back from their control
      // characters.
      {"control characters of the undefined bytes", "ě\u0081\u0083\u0088\u0090\u0098\u0085",
       Cp1250("ě") + "\x81\x83\x88\x90\x98?"},
  };
}

TEST(ConsoleLinuxTextTest, AWordIsJudgedAtItsFirstByteAbove0x7F) {
  for (const Judged& c : JudgedTexts()) {
    EXPECT_EQ(WordFromLinux(c.bytes), c.cp1250) << c.what;
  }
}

// A file whose reads give at most `piece` bytes each, and fail from read
// `failingRead` on (0: never); it records how much each read asked for.
class PiecedFile : public ByteSource {
 public:
  PiecedFile(std::string bytes, size_t piece, int failingRead = 0)
      : bytes_(std::move(bytes)), piece_(piece), failingRead_(failingRead) {}

  uint32_t ReadBytes(char* buffer, uint32_t size, uint32_t* got) override {
    asked.push_back(size);
    *got = 0;
    if (failingRead_ != 0 && static_cast<int>(asked.size()) >= failingRead_) return 30;
    size_t n = bytes_.size() - position_;
    if (n > size) n = size;
    if (n > piece_) n = piece_;
    bytes_.copy(buffer, n, position_);
    position_ += n;
    *got = static_cast<uint32_t>(n);
    return 0;
  }

  std::vector<uint32_t> asked;

 private:
  std::string bytes_;
  size_t piece_;
  int failingRead_;
  size_t position_ = 0;
};

// Everything the reader gives, asked for `size` bytes at a time.
std::string ReadAll(LinuxTextReader& reader, uint32_t size) {
  std::string all;
  std::vector<char> buffer(size);
  for (;;) {
    uint32_t got = 0;
    EXPECT_EQ(reader.Read(buffer.data(), size, &got), 0u);
    EXPECT_LE(got, size);
    if (got == 0) return all;
    all.append(buffer.data(), got);
  }
}

TEST(ConsoleLinuxTextTest, AFileReadsTheSameHoweverItsBytesCome) {
  // The decision and every sequence may fall across two reads of the file.
  for (const Judged& c : JudgedTexts()) {
    for (size_t piece : {size_t{1}, size_t{2}, size_t{3}, size_t{256}}) {
      for (uint32_t size : {1u, 256u}) {
        PiecedFile file(c.bytes, piece);
        LinuxTextReader reader(file);
        EXPECT_EQ(ReadAll(reader, size), c.cp1250) << c.what << ", pieces of " << piece
                                                   << ", reads of " << size;
      }
    }
  }
}

TEST(ConsoleLinuxTextTest, ALongFileGoesThroughTheSmallBuffer) {
  // Three-byte characters across every boundary of the buffer, and a byte-
  // order mark: the file is read once, never more than 256 bytes at a time.
  std::string utf8 = kMark, expected;
  for (int i = 0; i < 5000; ++i) {
    utf8 += i % 7 == 0 ? "\r\n" : "…ž";
    expected += i % 7 == 0 ? "\r\n" : "\x85\x9E";
  }
  PiecedFile file(utf8, 4096);
  LinuxTextReader reader(file);
  EXPECT_EQ(ReadAll(reader, 256), expected);
  size_t total = 0;
  for (uint32_t asked : file.asked) {
    EXPECT_LE(asked, 256u);
    total += asked;
  }
  EXPECT_LE(total, utf8.size() + 256 * 2);
}

TEST(ConsoleLinuxTextTest, AFailedReadIsReportedAfterWhatCameBefore) {
  PiecedFile file("7.3. první\n7.3. druhá\n", 8, 3);
  LinuxTextReader reader(file);
  std::string before;
  char buffer[256];
  uint32_t got = 0, error = 0;
  while ((error = reader.Read(buffer, sizeof buffer, &got)) == 0 && got > 0) {
    before.append(buffer, got);
  }
  EXPECT_EQ(error, 30u);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(before, Cp1250("7.3. první\n7.3.")) << "the two reads before the failure";
}

TEST(ConsoleLinuxTextTest, EveryWordIsPassedOnIntact) {
  // Whatever bytes a word of the program holds, the edition it is handed to
  // reads exactly them back from the UTF-8 it gets.
  std::vector<std::string> words = {"7.3.2005", Cp1250("Pondělí"), Cp1250("Čt"), "\x81\xC4\x9B",
                                    "\xEF\xBB\xBF", "\xC3\xB1", "a\x1b" "b"};
  for (int b = 1; b < 256; ++b) words.emplace_back(1, static_cast<char>(b));
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  words.push_back(all);
  for (const std::string& word : words) {
    EXPECT_EQ(WordFromLinux(WordForLinux(word)), word) << testing::PrintToString(word);
  }
  EXPECT_EQ(WordForLinux(Cp1250("Pondělí")), "Pondělí");
}

TEST(ConsoleLinuxTextTest, TheCommandLineOfTheArguments) {
  struct Case {
    std::vector<const char*> argv;
    std::string line;
  };
  const Case cases[] = {
      {{"kx5"}, "kx5"},
      {{"/opt/my programs/kx5", "7.3."}, "\"/opt/my programs/kx5\" 7.3."},
      {{"kx5", "Pondělí", "1. 5.", ""}, "kx5 " + Cp1250("Pondělí") + " \"1. 5.\" \"\""},
      // A word the splitting would take apart is quoted with the quote it
      // does not hold.
      {{"kx5", "a\"b c", "'x", "\"y", "t\tu", "c\rr", "l\nf"},
       "kx5 'a\"b c' \"'x\" '\"y' \"t\tu\" \"c\rr\" l\nf"},
      {{"kx5", "\xEF\xBB\xBF" "1.1."}, "kx5 1.1."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CommandLineFromArguments(static_cast<int>(c.argv.size()), c.argv.data()), c.line);
  }
}

}  // namespace
