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
      // Every byte above 0x7F is judged, not only the first: a few pairs of
      // Windows-1250 letters are well-formed UTF-8 ("Úž" is 0xDA 0x9E), and
      // so may be a text's first accented letters.
      {"Windows-1250 that begins like UTF-8", Cp1250("Úžasný den"), Cp1250("Úžasný den")},
      {"Windows-1250 that looks like UTF-8 up to a later line",
       Cp1250("Úšklebek\r\n24.12. Štědrý den či účet\r\n"),
       Cp1250("Úšklebek\r\n24.12. Štědrý den či účet\r\n")},
      {"capitals of Windows-1250", Cp1250("ÚŽINA a čert"), Cp1250("ÚŽINA a čert")},
      {"the same in UTF-8", "Úžasný den, Úšklebek, ÚŽINA", Cp1250("Úžasný den, Úšklebek, ÚŽINA")},
      {"Windows-1250 that later looks like UTF-8", Cp1250("Pondělí") + "Ä›",
       Cp1250("Pondělí") + "Ä›"},
      {"UTF-8 later holding Windows-1250", "ě" + Cp1250("ě") + "x", "\xC4\x9B" + Cp1250("ě") + "x"},
      // A character the code page lacks becomes "?", from two to four bytes.
      {"beyond the code page", "mañana ✓ 𝄞!", "ma?ana ? ?!"},
      // A malformed sequence makes the text Windows-1250, a line end and a
      // cut sequence at the end included.
      {"a sequence cut by a line end", "ě\xE2\x82\nx", "\xC4\x9B\xE2\x82\nx"},
      {"a stray continuation byte", "ě\x80\x80", "\xC4\x9B\x80\x80"},
      {"a cut sequence at the end", "ě\xF0\x9F\x98", "\xC4\x9B\xF0\x9F\x98"},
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

TEST(ConsoleLinuxTextTest, AWordIsJudgedByAllItsBytesAbove0x7F) {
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
        EXPECT_EQ(ReadAll(reader, size), c.cp1250)
            << c.what << ", pieces of " << piece << ", reads of " << size;
      }
    }
  }
}

// `size` bytes of ASCII text, in lines.
std::string Ascii(size_t size) {
  std::string text;
  while (text.size() < size) text += text.size() % 40 == 38 ? '\n' : 'x';
  return text;
}

TEST(ConsoleLinuxTextTest, AFileIsJudgedByItsFirst4KB) {
  // Beyond its first 4 KB a file is not judged: what is malformed there
  // becomes "?" in a UTF-8 file. A word is judged as a whole, so the same
  // bytes as a word are Windows-1250.
  const std::string late = Cp1250(" účet");
  const std::string lateAsRead = " ??et";
  struct Case {
    std::string what;
    std::string bytes;
    std::string file;  // as a file reads
  };
  const Case cases[] = {
      {"UTF-8 in the first 4 KB, Windows-1250 after them", "ě" + Ascii(4094) + late,
       Cp1250("ě") + Ascii(4094) + lateAsRead},
      // A sequence that the end of the 4 KB cuts in two does not count
      // against UTF-8, whatever follows it.
      {"a character across the end of the 4 KB", Ascii(4095) + "ž" + late,
       Ascii(4095) + "\x9E" + lateAsRead},
      {"a lead byte at the end of the 4 KB", Ascii(4095) + "\xC5x" + late,
       Ascii(4095) + "?x" + lateAsRead},
      // The end of the file cuts it: malformed.
      {"a lead byte that ends a file of 4 KB", Ascii(4095) + "\xC5", Ascii(4095) + "\xC5"},
      {"Windows-1250 within the first 4 KB", "ě" + Ascii(4000) + late,
       "\xC4\x9B" + Ascii(4000) + late},
      // When the first 4 KB hold no byte above 0x7F, the 4 KB from the first
      // one are judged.
      {"Windows-1250 after 4 KB of ASCII", Ascii(5000) + Cp1250("Úšklebek, Štědrý den"),
       Ascii(5000) + Cp1250("Úšklebek, Štědrý den")},
      {"UTF-8 after 4 KB of ASCII", Ascii(5000) + "Úšklebek, Štědrý den",
       Ascii(5000) + Cp1250("Úšklebek, Štědrý den")},
      {"4 KB of UTF-8 after 4 KB of ASCII, then Windows-1250",
       Ascii(5000) + "ě" + Ascii(4094) + late,
       Ascii(5000) + Cp1250("ě") + Ascii(4094) + lateAsRead},
      {"a byte-order mark before anything", "\xEF\xBB\xBF" + Ascii(10) + late,
       Ascii(10) + lateAsRead},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextFromLinux(c.bytes, LinuxTextDecoder::kFileLookAhead), c.file) << c.what;
    for (size_t piece : {size_t{1}, size_t{3}, size_t{256}}) {
      for (uint32_t size : {1u, 256u}) {
        PiecedFile file(c.bytes, piece);
        LinuxTextReader reader(file);
        EXPECT_EQ(ReadAll(reader, size), c.file)
            << c.what << ", pieces of " << piece << ", reads of " << size;
        for (uint32_t asked : file.asked) EXPECT_LE(asked, 256u) << c.what;
      }
    }
  }
  // As words, judged whole.
  EXPECT_EQ(WordFromLinux("ě" + Ascii(4094) + late), "\xC4\x9B" + Ascii(4094) + late);
  EXPECT_EQ(WordFromLinux(Ascii(4095) + "ž" + late), Ascii(4095) + "\xC5\xBE" + late);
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
  struct Case {
    std::string bytes;
    std::string before;
  };
  const Case cases[] = {
      {"7.3. prvni\n7.3. druha\n", "7.3. prvni\n7.3. "},  // the two reads before the failure
      // The bytes from the first one above 0x7F wait for the judgement,
      // which the failure cuts short.
      {"7.3. první\n7.3. druhá\n", "7.3. prvn"},
  };
  for (const Case& c : cases) {
    PiecedFile file(c.bytes, 8, 3);
    LinuxTextReader reader(file);
    std::string before;
    char buffer[256];
    uint32_t got = 0, error = 0;
    while ((error = reader.Read(buffer, sizeof buffer, &got)) == 0 && got > 0) {
      before.append(buffer, got);
    }
    EXPECT_EQ(error, 30u);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(before, c.before);
  }
}

TEST(ConsoleLinuxTextTest, EveryWordIsPassedOnIntact) {
  // Whatever bytes a word of the program holds, the edition it is handed to
  // reads exactly them back from the UTF-8 it gets.
  std::vector<std::string> words = {"7.3.2005",
                                    Cp1250("Pondělí"),
                                    Cp1250("Čt"),
                                    "\x81\xC4\x9B",
                                    "\xEF\xBB\xBF",
                                    "\xC3\xB1",
                                    "a\x1b"
                                    "b"};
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
      {{"kx5",
        "\xEF\xBB\xBF"
        "1.1."},
       "kx5 1.1."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CommandLineFromArguments(static_cast<int>(c.argv.size()), c.argv.data()), c.line);
  }
}

}  // namespace
