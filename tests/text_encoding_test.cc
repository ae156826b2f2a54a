#include "text_encoding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#if __has_include(<iconv.h>)
#include <iconv.h>
#define HAVE_ICONV 1
#endif

namespace {

constexpr uint8_t kUndefinedBytes[] = {0x81, 0x83, 0x88, 0x90, 0x98};
const std::string kReplacementCharacter = "\xEF\xBF\xBD";

bool IsUndefined(int byte) {
  for (uint8_t undefined : kUndefinedBytes) {
    if (byte == undefined) return true;
  }
  return false;
}

std::string Byte(int value) {
  return std::string(1, static_cast<char>(static_cast<uint8_t>(value)));
}

// The characters the watchword texts are written with, as the file holds
// them and as they look in UTF-8.
TEST(TextEncodingTest, ConvertsTheCharactersOfCzechTextsBothWays) {
  struct Case {
    const char* cp1250;
    const char* utf8;
  };
  const Case cases[] = {
      {"\xE1\xE8\xEF\xE9\xEC\xED\xF2\xF3\xF8\x9A\x9D\xFA\xF9\xFD\x9E", "áčďéěíňóřšťúůýž"},
      {"\xC1\xC8\xCF\xC9\xCC\xCD\xD2\xD3\xD8\x8A\x8D\xDA\xD9\xDD\x8E", "ÁČĎÉĚÍŇÓŘŠŤÚŮÝŽ"},
      {"\x84Pane\x93", "„Pane“"},
      {"Jan\xA0"
       "3,16",
       "Jan\u00A0"
       "3,16"},
      {"\xB4", "´"},
      {"\x80\x96\x97\x85", "€–—…"},
      {"line\r\nnext\t", "line\r\nnext\t"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(Cp1250ToUtf8(c.cp1250), c.utf8);
    std::string back;
    size_t bad = 99;
    ASSERT_TRUE(Utf8ToCp1250(c.utf8, &back, &bad));
    EXPECT_EQ(back, c.cp1250);
  }
}

TEST(TextEncodingTest, EveryDefinedByteHasItsOwnCharacterAndComesBack) {
  std::set<std::string> seen;
  for (int byte = 0; byte < 256; ++byte) {
    if (IsUndefined(byte)) continue;
    SCOPED_TRACE(byte);
    const std::string utf8 = Cp1250ToUtf8(Byte(byte));
    EXPECT_NE(utf8, kReplacementCharacter);
    EXPECT_TRUE(seen.insert(utf8).second) << "two bytes share one character";
    std::string back;
    ASSERT_TRUE(Utf8ToCp1250(utf8, &back, nullptr));
    EXPECT_EQ(back, Byte(byte));
  }
}

#ifdef HAVE_ICONV
// The C library's own Windows-1250 converter as a second opinion on the
// whole upper half of the table.
TEST(TextEncodingTest, AgreesWithTheSystemConverterOnEveryByte) {
  iconv_t converter = iconv_open("UTF-8", "CP1250");
  if (converter == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no CP1250 converter here";
  for (int byte = 0x80; byte < 0x100; ++byte) {
    SCOPED_TRACE(byte);
    char in[1] = {static_cast<char>(static_cast<uint8_t>(byte))};
    char out[8] = {};
    char* in_pos = in;
    char* out_pos = out;
    size_t in_left = 1;
    size_t out_left = sizeof out;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    const bool converted = iconv(converter, &in_pos, &in_left, &out_pos, &out_left) != size_t(-1);
    const std::string expected =
        converted ? std::string(out, sizeof out - out_left) : kReplacementCharacter;
    EXPECT_EQ(converted, !IsUndefined(byte));
    EXPECT_EQ(Cp1250ToUtf8(Byte(byte)), expected);
  }
  iconv_close(converter);
}
#endif

TEST(TextEncodingTest, UndefinedBytesBecomeTheReplacementCharacterThatHasNoWayBack) {
  for (uint8_t byte : kUndefinedBytes) {
    EXPECT_EQ(Cp1250ToUtf8(std::string("a") + static_cast<char>(byte) + "b"),
              "a" + kReplacementCharacter + "b");
  }
  size_t bad = 99;
  EXPECT_FALSE(Utf8ToCp1250("ab" + kReplacementCharacter, nullptr, &bad));
  EXPECT_EQ(bad, 2u);
}

TEST(TextEncodingTest, RefusesMalformedUtf8AtItsOffset) {
  struct Case {
    const char* name;
    std::string utf8;
    size_t bad_offset;
  };
  const Case cases[] = {
      {"stray continuation byte",
       "ab\x80"
       "c",
       2},
      {"lead byte without continuation", "\xC5", 0},
      {"continuation replaced by ASCII", "x\xC5y", 1},
      {"three-byte form cut short", "ok\xE2\x80", 2},
      {"overlong two-byte form", "\xC0\xAF", 0},
      {"overlong three-byte form", "a\xE0\x80\xAF", 1},
      {"surrogate", "\xED\xA0\x80", 0},
      {"above U+10FFFF", "\xF4\x90\x80\x80", 0},
      {"byte that never occurs", "\xFF", 0},
      {"after good Czech letters", "žluť\x80", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out = "kept";
    size_t bad = 99;
    EXPECT_FALSE(Utf8ToCp1250(c.utf8, &out, &bad));
    EXPECT_EQ(bad, c.bad_offset);
    EXPECT_EQ(out, "kept");
  }
}

TEST(TextEncodingTest, RefusesCharactersWindows1250LacksAtTheirOffset) {
  struct Case {
    std::string utf8;
    size_t bad_offset;
  };
  const Case cases[] = {
      {"Señor", 2},         // ñ
      {"ř😀", 2},            // outside the Basic Multilingual Plane
      {"\u00A0\u2028", 2},  // a line separator
      {"«»\u00BD", 4},      // ½ while « and » exist
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    size_t bad = 99;
    EXPECT_FALSE(Utf8ToCp1250(c.utf8, nullptr, &bad));
    EXPECT_EQ(bad, c.bad_offset);
    EXPECT_FALSE(Utf8ToCp1250(c.utf8, nullptr, nullptr));
  }
}

}  // namespace
