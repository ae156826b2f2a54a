#include "console_terminal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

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

}  // namespace

std::string TerminalText(std::string_view cp1250) { return Shown(cp1250, true); }

std::string TerminalCaption(std::string_view cp1250) { return Shown(cp1250, false); }

std::string BoxOnTerminal(WindowHandle owner, std::string_view text, std::string_view caption,
                          uint32_t style) {
  std::string box = "--- ";
  const uint32_t icon = style & 0xF0;
  if (icon == kBoxIconWarning) box += "(!) ";
  if (icon == kBoxIconQuestion) box += "(?) ";
  box += TerminalCaption(caption);
  if (owner != 0) {
    char number[32];
    std::snprintf(number, sizeof number, " [owner 0x%08X]", owner);
    box += number;
  }
  box += " ---\n";
  box += TerminalText(text);
  box += '\n';
  // The default button is the first, as on Windows: Yes, or OK.
  if ((style & 0x0F) == kBoxYesNo) {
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

void WriteToTerminal(std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

std::optional<std::string> ReadTerminalLine() {
  std::string line;
  for (;;) {
    char c;
    ssize_t n = read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (line.empty()) return std::nullopt;
      return line;
    }
    if (c == '\n') return line;
    line += c;
  }
}
