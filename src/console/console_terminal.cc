#include "console_terminal.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "ascii.h"
#include "text_encoding.h"

namespace {

constexpr char kDelete = 0x7F;

bool IsControl(char byte) { return static_cast<unsigned char>(byte) < 0x20 || byte == kDelete; }

// A control byte as "^" and the character 0x40 above it; DEL as "^?".
void AppendCaret(std::string& out, char byte) {
  out.push_back('^');
  out.push_back(byte == kDelete ? '?' : static_cast<char>(byte + 0x40));
}

std::string Shown(std::string_view cp1250, bool lineBreaks) {
  std::string shown;
  shown.reserve(cp1250.size() + cp1250.size() / 4);
  for (size_t i = 0; i < cp1250.size(); ++i) {
    const char byte = cp1250[i];
    if (lineBreaks && (byte == '\r' || byte == '\n')) {
      shown.push_back('\n');
      if (byte == '\r' && i + 1 < cp1250.size() && cp1250[i + 1] == '\n') ++i;
    } else if (IsControl(byte)) {
      AppendCaret(shown, byte);
    } else {
      AppendUtf8(shown, Cp1250Character(static_cast<uint8_t>(byte)));
    }
  }
  return shown;
}

std::string Trimmed(std::string_view line) {
  size_t start = 0, end = line.size();
  while (start < end && (line[start] == ' ' || line[start] == '\t')) ++start;
  while (end > start && (line[end - 1] == ' ' || line[end - 1] == '\t' || line[end - 1] == '\r')) {
    --end;
  }
  std::string word(line.substr(start, end - start));
  for (char& c : word) c = AsciiLower(c);
  return word;
}

// A character's first byte in UTF-8: anything but a continuation byte.
bool StartsCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

size_t Columns(std::string_view utf8) {
  size_t columns = 0;
  for (char byte : utf8) {
    if (StartsCharacter(byte)) ++columns;
  }
  return columns;
}

// Appends `word` from column `column` of a line `width` wide, cut into
// pieces of a whole line where it is longer than that; gives the column
// after it.
size_t AppendWord(std::string& out, std::string_view word, size_t column, size_t width) {
  for (size_t i = 0; i < word.size(); ++i) {
    if (StartsCharacter(word[i])) {
      if (column == width) {
        out.push_back('\n');
        column = 0;
      }
      ++column;
    }
    out.push_back(word[i]);
  }
  return column;
}

void AppendWrappedLine(std::string& out, std::string_view line, size_t width) {
  size_t column = 0;
  size_t i = 0;
  while (i < line.size()) {
    const size_t blanksStart = i;
    while (i < line.size() && line[i] == ' ') ++i;
    size_t blanks = i - blanksStart;
    const size_t wordStart = i;
    while (i < line.size() && line[i] != ' ') ++i;
    const std::string_view word = line.substr(wordStart, i - wordStart);
    const size_t wordColumns = Columns(word);
    if (column + blanks + wordColumns > width) {
      // The line breaks at these blanks, which go with the break; at the
      // start of a line, or at its end, they go when they do not fit.
      if (column > 0 && !word.empty()) {
        out.push_back('\n');
        column = 0;
      }
      blanks = 0;
    }
    out.append(blanks, ' ');
    column += blanks;
    column = AppendWord(out, word, column, width);
  }
}

}  // namespace

std::string WrappedLines(std::string_view utf8, size_t width) {
  if (width == 0) return std::string(utf8);
  std::string out;
  out.reserve(utf8.size() + utf8.size() / 16);
  size_t start = 0;
  for (;;) {
    const size_t end = utf8.find('\n', start);
    AppendWrappedLine(out, utf8.substr(start, end - start), width);
    if (end == std::string_view::npos) break;
    out.push_back('\n');
    start = end + 1;
  }
  return out;
}

TerminalLayout LayoutOfStandardOutput(bool keyHints) {
  TerminalLayout layout;
  layout.KeyHints = keyHints;
  winsize size{};
  if (isatty(STDOUT_FILENO) && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0) {
    layout.Width = size.ws_col;
  }
  return layout;
}

std::string TerminalText(std::string_view cp1250) { return Shown(cp1250, true); }

std::string TerminalCaption(std::string_view cp1250) { return Shown(cp1250, false); }

std::string BoxOnTerminal(WindowHandle /*owner*/, std::string_view text, std::string_view caption,
                          uint32_t style, const TerminalLayout& layout) {
  std::string box = "--- ";
  const uint32_t icon = style & 0xF0;
  if (icon == kBoxIconWarning) box += "(!) ";
  if (icon == kBoxIconQuestion) box += "(?) ";
  box += TerminalCaption(caption);
  box += " ---\n";
  box += WrappedLines(TerminalText(text), layout.Width);
  box += '\n';
  // The default button is the first, as on Windows: Yes, or OK.
  if (!layout.KeyHints) {
    if ((style & 0x0F) != kBoxYesNo) box += '\n';
  } else if ((style & 0x0F) == kBoxYesNo) {
    box += "[Ano/Ne: a = ano, n = ne, Enter = ano] ";
  } else {
    box += "[OK: Enter]\n\n";
  }
  return box;
}

bool AnswersYes(const std::optional<std::string>& line) {
  if (!line) return false;
  const std::string word = Trimmed(*line);
  return word.empty() || word == "a" || word == "ano" || word == "y" || word == "yes";
}

std::string AnswerOnTerminal(bool yes) { return yes ? "Ano\n\n" : "Ne\n\n"; }

void GuardStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is this one.
    int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened != fd) {
      // Without /dev/null the program cannot make sure the diary never
      // lands on a standard descriptor; it stops before opening anything.
      std::abort();
    }
  }
}

namespace {

void WriteAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

}  // namespace

void WriteToTerminal(std::string_view bytes) { WriteAll(STDOUT_FILENO, bytes); }

void WriteToStandardError(std::string_view bytes) { WriteAll(STDERR_FILENO, bytes); }

bool InputIsTerminal() { return isatty(STDIN_FILENO) != 0; }

bool OutputIsTerminal() { return isatty(STDOUT_FILENO) != 0; }

namespace {

// Standard input read ahead: the bytes from Start to End are read and not
// yet taken by an answer.
struct PendingInput {
  char Bytes[kAnswerLimit];
  size_t Start = 0;
  size_t End = 0;
};
PendingInput g_input;

}  // namespace

std::optional<std::string> ReadTerminalLine() {
  PendingInput& input = g_input;
  std::string line;
  bool any = false;
  for (;;) {
    if (input.Start >= input.End) {
      input.Start = input.End = 0;
      const ssize_t n = read(STDIN_FILENO, input.Bytes, sizeof input.Bytes);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (!any) return std::nullopt;
        return line;
      }
      input.End = static_cast<size_t>(n);
    }
    any = true;
    const char* from = input.Bytes + input.Start;
    const size_t left = input.End - input.Start;
    const void* lineEnd = std::memchr(from, '\n', left);
    const size_t size =
        lineEnd != nullptr ? static_cast<size_t>(static_cast<const char*>(lineEnd) - from) : left;
    const size_t room = kAnswerLimit - line.size();
    line.append(from, size < room ? size : room);
    input.Start += size;
    if (lineEnd != nullptr) {
      ++input.Start;  // its line feed
      return line;
    }
  }
}

void GiveBackUnreadInput() {
  PendingInput& input = g_input;
  if (input.Start >= input.End) return;
  const off_t unread = static_cast<off_t>(input.End - input.Start);
  if (lseek(STDIN_FILENO, -unread, SEEK_CUR) != -1) input.Start = input.End = 0;
}
