// Conversion of whole texts between Windows-1250, the program's single-byte
// text encoding, and UTF-8, the encoding of the Linux console and of the
// editors' listings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "code_page.h"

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

// Appends a character (U+0000 to U+10FFFF, no surrogate) in UTF-8.
void AppendUtf8(std::string& out, char32_t c);
