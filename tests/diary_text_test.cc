#include "diary_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "judged_texts.h"
#include "pieced_file.h"

namespace {

using judged_texts::Ascii;
using judged_texts::Cp1250;
using judged_texts::Judged;
using judged_texts::JudgedTexts;
using judged_texts::kMark;

// Everything the reader gives, asked for `size` bytes at a time.
std::string ReadAll(DiaryTextReader& reader, uint32_t size) {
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

TEST(DiaryTextTest, AFileReadsTheSameHoweverItsBytesCome) {
  // The decision and every sequence may fall across two reads of the file.
  for (const Judged& c : JudgedTexts()) {
    for (size_t piece : {size_t{1}, size_t{2}, size_t{3}, size_t{256}}) {
      for (uint32_t size : {1u, 256u}) {
        PiecedFile file(c.bytes, piece);
        DiaryTextReader reader(file);
        EXPECT_EQ(ReadAll(reader, size), c.cp1250)
            << c.what << ", pieces of " << piece << ", reads of " << size;
      }
    }
  }
}

TEST(DiaryTextTest, AFileIsJudgedBy4KBFromItsFirstByteAbove0x7F) {
  // Beyond the 4 KB judged a file is not judged: what is malformed there
  // becomes "?" in a UTF-8 file.
  const std::string late = Cp1250(" účet");
  const std::string lateAsRead = " ??et";
  // A note whose first accented letter stands at `offset`, after a comment
  // line and the date: the comment's length puts it there.
  const auto noteAt = [](size_t offset, const std::string& letters) {
    return ";" + std::string(offset - 1 - 2 - 11, 'x') + "\r\n24.12.2005 " + letters;
  };
  struct Case {
    std::string what;
    std::string bytes;
    std::string file;  // as a file reads
  };
  const Case cases[] = {
      {"UTF-8 in the 4 KB judged, Windows-1250 after them", "ě" + Ascii(4094) + late,
       Cp1250("ě") + Ascii(4094) + lateAsRead},
      // A sequence that the end of the 4 KB cuts in two does not count
      // against UTF-8, whatever follows it.
      {"a character across the end of the 4 KB", "ě" + Ascii(4093) + "ž" + late,
       Cp1250("ě") + Ascii(4093) + "\x9E" + lateAsRead},
      {"a lead byte at the end of the 4 KB", "ě" + Ascii(4093) + "\xC5x" + late,
       Cp1250("ě") + Ascii(4093) + "?x" + lateAsRead},
      // The end of the file cuts it: malformed.
      {"a lead byte that ends the file", "ě" + Ascii(4093) + "\xC5",
       "\xC4\x9B" + Ascii(4093) + "\xC5"},
      {"Windows-1250 within the first 4 KB", "ě" + Ascii(4000) + late,
       "\xC4\x9B" + Ascii(4000) + late},
      // The 4 KB run from the first byte above 0x7F wherever it stands: a
      // first letter near the 4 KB mark, which alone or even cut in two
      // might pass for UTF-8, is judged with the text after it.
      {"Windows-1250 from offset 4095", noteAt(4095, Cp1250("čtení: Žalmy, úvod")),
       noteAt(4095, Cp1250("čtení: Žalmy, úvod"))},
      {"Windows-1250 from offset 4094", noteAt(4094, Cp1250("Úžasné čtení")),
       noteAt(4094, Cp1250("Úžasné čtení"))},
      {"UTF-8 from offset 4095", noteAt(4095, "čtení: Žalmy, úvod"),
       noteAt(4095, Cp1250("čtení: Žalmy, úvod"))},
      {"UTF-8 from offset 4094", noteAt(4094, "Úžasné čtení"),
       noteAt(4094, Cp1250("Úžasné čtení"))},
      {"a UTF-8 letter at offset 4095, then Windows-1250", Ascii(4095) + "ž" + late,
       Ascii(4095) + "\xC5\xBE" + late},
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
    for (size_t piece : {size_t{1}, size_t{3}, size_t{256}}) {
      for (uint32_t size : {1u, 256u}) {
        PiecedFile file(c.bytes, piece);
        DiaryTextReader reader(file);
        EXPECT_EQ(ReadAll(reader, size), c.file)
            << c.what << ", pieces of " << piece << ", reads of " << size;
        for (uint32_t asked : file.asked) EXPECT_LE(asked, 256u) << c.what;
      }
    }
  }
}

TEST(DiaryTextTest, ALongFileGoesThroughTheSmallBuffer) {
  // Three-byte characters across every boundary of the buffer, and a byte-
  // order mark: the file is read once, never more than 256 bytes at a time.
  std::string utf8 = kMark, expected;
  for (int i = 0; i < 5000; ++i) {
    utf8 += i % 7 == 0 ? "\r\n" : "…ž";
    expected += i % 7 == 0 ? "\r\n" : "\x85\x9E";
  }
  PiecedFile file(utf8, 4096);
  DiaryTextReader reader(file);
  EXPECT_EQ(ReadAll(reader, 256), expected);
  size_t total = 0;
  for (uint32_t asked : file.asked) {
    EXPECT_LE(asked, 256u);
    total += asked;
  }
  EXPECT_LE(total, utf8.size() + 256 * 2);
}

TEST(DiaryTextTest, AFailedReadIsReportedAfterWhatCameBefore) {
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
    DiaryTextReader reader(file);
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

}  // namespace
