// The code page Windows-1250 character by character, and UTF-8's sequences:
// what reading a diary in either encoding needs, with no string type, so
// that the Windows edition carries nothing more for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The character of a byte in Windows-1250; U+FFFD for the five byte values
// it leaves undefined.
char32_t Cp1250Character(uint8_t byte);

// The Windows-1250 byte of a character, or -1 when the code page lacks it.
int Cp1250ByteOf(char32_t c);

// The UTF-8 character at the front of a text.
struct Utf8Sequence {
  bool WellFormed = false;
  // The text ended before the sequence could be judged: more bytes may
  // complete it.
  bool Incomplete = false;
  // A well-formed character's length; else the bytes that stand for one
  // malformed character: the lead byte and the continuation bytes that fit
  // it, so that a byte which cannot belong to the sequence, a line end
  // above all, is never taken with it.
  size_t Length = 1;
  char32_t Value = 0;
};
// Reads it (overlong forms, surrogates and values above U+10FFFF are not
// well-formed); an empty text gives a malformed sequence of length 1.
Utf8Sequence ReadUtf8Sequence(std::string_view text);
