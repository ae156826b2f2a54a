// The console host's terminal: how a message box looks there, the keys
// that answer it, and the standard descriptors it talks through.
//
// Whatever a box holds, from the diary, the command line or the texts, the
// terminal gets printable UTF-8 only: the control bytes are shown in caret
// notation (^[ for ESC, ^? for DEL), never sent raw.
#pragma once

#include <cstddef>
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

// How boxes go out: the width of the terminal's lines, 0 when the output
// is no terminal (a pipe or a file gets the lines unwrapped), and whether
// the prompt line that names the keys is shown, which it is only when the
// answer is read from a terminal.
struct TerminalLayout {
  size_t Width = 0;
  bool KeyHints = true;
};

// The layout standard output has now: a terminal's width, read anew for
// each box so that a resized window counts. `keyHints` as given.
TerminalLayout LayoutOfStandardOutput(bool keyHints);

// UTF-8 lines (as TerminalText gives them) wrapped to `width` columns, one
// a character: a line breaks at a blank, which goes, and a word is cut
// only where it is longer than a line. Width 0 leaves the lines as they
// are.
std::string WrappedLines(std::string_view utf8, size_t width);

// The box as written to the terminal before it waits for the answer: its
// header line with the icon and caption, its text wrapped to the layout's
// width, and the prompt line that names the keys. A terminal has no
// windows, so the owner makes no difference there and is not shown.
std::string BoxOnTerminal(WindowHandle owner, std::string_view text, std::string_view caption,
                          uint32_t style, const TerminalLayout& layout = TerminalLayout());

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
// The same to standard error.
void WriteToStandardError(std::string_view bytes);

// Whether standard input and standard output are terminals.
bool InputIsTerminal();
bool OutputIsTerminal();

// The longest answer kept: the rest of a longer line is read and dropped.
constexpr size_t kAnswerLimit = 4096;

// Reads one line of standard input without its line feed, at most
// kAnswerLimit bytes of it; nullopt at the end of input with nothing read.
// Input is read a buffer at a time; what follows the line's end stays in
// this process for the next answer, so answers piped in one after another
// are each read by the box they belong to.
std::optional<std::string> ReadTerminalLine();

// Before another program starts on the same standard input, and as the
// run ends: gives the bytes read ahead and not yet answered back to a file
// that can seek, so that the next program reads them. From a pipe nothing
// can be given back; they stay for this process's next answer.
void GiveBackUnreadInput();
