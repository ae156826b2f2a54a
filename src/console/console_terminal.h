// The console host's terminal: how a message box looks there, the keys
// that answer it, and the standard descriptors it talks through.
//
// Whatever a box holds, from the diary, the command line or the texts, the
// terminal gets printable UTF-8 only: the control bytes are shown in caret
// notation (^[ for ESC, ^? for DEL), never sent raw.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform.h"

// Windows-1250 bytes as the terminal shows them in a box's text: CR, LF and
// CR LF are line breaks, every other control byte is in caret notation, and
// the bytes Windows-1250 leaves undefined are U+FFFD.
std::string TerminalText(std::string_view cp1250);

// The same for a caption, which has one line: every control byte, CR and LF
// included, is in caret notation.
std::string TerminalCaption(std::string_view cp1250);

// The box as written to the terminal before it waits for the answer: its
// header line with the icon, caption and owner, its text, and the prompt
// line that names the keys.
std::string BoxOnTerminal(WindowHandle owner, std::string_view text, std::string_view caption,
                          uint32_t style);

// What an answer line means for a Yes/No box (nullopt: the end of input).
// Enter alone takes the default button, Yes; "a", "ano", "y" and "yes" in
// any case are Yes too. "n", "ne" and "no", the end of input and anything
// else are No.
bool AnswersYes(const std::optional<std::string>& line);

// What the terminal shows after a Yes/No box, naming the answer taken.
std::string AnswerOnTerminal(bool yes);

// Opens /dev/null onto whichever of the descriptors 0, 1 and 2 is closed,
// so that no file the program opens later takes their place: the diary on
// descriptor 0 would be read as the user's answers. Call before anything
// else is opened.
void GuardStandardDescriptors();

// Writes to standard output, all of it unless output fails.
void WriteToTerminal(std::string_view bytes);

// Reads one line of standard input without its line feed; nullopt at the
// end of input with nothing read.
std::optional<std::string> ReadTerminalLine();
