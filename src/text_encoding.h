// Conversion between Windows-1250, the program's single-byte text encoding,
// and UTF-8, the encoding of the Linux console and of the editors' listings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Windows-1250 bytes as UTF-8. Bytes below 0x80 are the same in both, so a
// carriage return stays a carriage return; the five byte values that
// Windows-1250 leaves undefined (0x81 0x83 0x88 0x90 0x98) become U+FFFD.
std::string Cp1250ToUtf8(std::string_view bytes);

// UTF-8 as Windows-1250. False when the UTF-8 is malformed (a stray or
// missing continuation byte, an overlong form, a surrogate, a value above
// U+10FFFF) or holds a character Windows-1250 lacks; *badOffset (if not null)
// is then the byte offset of the first such character. *out (if not null) is
// replaced only on success; on failure it keeps what it held.
bool Utf8ToCp1250(std::string_view utf8, std::string* out, size_t* badOffset);

// The character of a byte in Windows-1250; U+FFFD for the five byte values
// it leaves undefined.
char32_t Cp1250Character(uint8_t byte);

// The Windows-1250 byte of a character, or -1 when the code page lacks it.
int Cp1250ByteOf(char32_t c);

// Appends a character (U+0000 to U+10FFFF, no surrogate) in UTF-8.
void AppendUtf8(std::string& out, char32_t c);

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
