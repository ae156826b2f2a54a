// Text as Linux writes it, for a program whose logic works in Windows-1250.
//
// The command line's words are judged as the diary is (diary_text.h), each
// word by itself over all its bytes, and converted to Windows-1250. Going
// the other way, to the edition a run hands on to, the five byte values
// Windows-1250 leaves undefined become the control characters of the same
// number (U+0081 ...), which the judgement turns back into those bytes, so
// that every byte string survives being passed on in UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "diary_text.h"

// A word of the command line, judged by itself as a whole, in Windows-1250.
std::string WordFromLinux(std::string_view word);

// A whole text in Windows-1250, judged over `lookAhead` bytes from its first
// byte above 0x7F.
std::string TextFromLinux(std::string_view text, size_t lookAhead);

// A Windows-1250 word in UTF-8, which WordFromLinux turns back into exactly
// the same bytes.
std::string WordForLinux(std::string_view cp1250);

// The command line a Windows program would get for these arguments, each
// judged by itself and converted to Windows-1250: the words joined by
// blanks, a word quoted where the program's own splitting would otherwise
// take it apart.
std::string CommandLineFromArguments(int argc, const char* const* argv);
