#include "command_line.h"

#include "date_reader.h"

namespace {

bool IsWordGap(char c) { return c == ' ' || c == '\t' || c == '\r'; }

int DigitValue(char c, int base) {
  int value = 99;
  if (c >= '0' && c <= '9') value = c - '0';
  if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  return value < base ? value : -1;
}

}  // namespace

std::string_view ArgumentList::Entry(size_t index) const {
  return index < count_ ? entries_[index].view() : std::string_view();
}

void ArgumentList::SetOwnPath(std::string_view path, bool whole) {
  entries_[0] = Slice(path, 0, kMaxEntryLength);
  ownPathWhole_ = whole && path.size() <= kMaxEntryLength;
  if (count_ == 0) count_ = 1;
}

void ArgumentList::AddArgument(std::string_view word) {
  if (count_ == 0) count_ = 1;
  word = Slice(word, 0, kMaxEntryLength);
  if (count_ < kMaxEntries) {
    entries_[count_++] = word;
  } else if (!word.empty() && word[0] == '@') {
    later_.HasOwner = true;
    later_.Owner = ReadWindowNumber(Slice(word, 1));
  } else if (word == "+") {
    later_.OneBox = true;
  } else {
    later_.DateWords.Append(' ');
    later_.DateWords.Append(word);
  }
}

void SplitCommandLine(std::string_view raw, std::string_view ownPath, ArgumentList& arguments,
                      bool ownPathWhole) {
  arguments.SetOwnPath(ownPath, ownPathWhole);
  size_t position = 0;
  bool first = true;
  for (;;) {
    while (position < raw.size() && IsWordGap(raw[position])) ++position;
    if (position == raw.size()) return;
    char quote = raw[position];
    size_t start = position;
    size_t end;
    if (quote == '"' || quote == '\'') {
      start = ++position;
      end = raw.find(quote, position);
    } else {
      end = position;
      while (end < raw.size() && !IsWordGap(raw[end])) ++end;
    }
    if (end == std::string_view::npos) end = raw.size();
    if (!first) arguments.AddArgument(Slice(raw, start, end - start));
    first = false;
    // Pass over the character that ended the word, if any.
    position = end < raw.size() ? end + 1 : end;
  }
}

void ReadArguments(const ArgumentList& arguments, RunState& state) {
  for (size_t i = 1; i <= arguments.ArgumentCount(); ++i) {
    std::string_view argument = arguments.Entry(i);
    if (!argument.empty() && argument[0] == '@') {
      state.OwnerWindow = static_cast<WindowHandle>(ReadWindowNumber(Slice(argument, 1)));
    } else if (argument == "+") {
      state.OneBoxMode = true;
    } else {
      state.ParameterLine.Append(' ');
      state.ParameterLine.Append(argument);
    }
  }
  const ArgumentList::LaterArguments& later = arguments.Later();
  if (later.HasOwner) state.OwnerWindow = static_cast<WindowHandle>(later.Owner);
  if (later.OneBox) state.OneBoxMode = true;
  state.ParameterLine.Append(later.DateWords.view());
}

int32_t ReadWindowNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i < text.size() && text[i] == '%') {
    base = 2;
    ++i;
  }
  if (i == text.size()) return 0;
  // Base 10 runs from -2147483648 to 2147483647; base 16 and base 2 may use
  // all 32 bits.
  uint64_t limit = base == 10 ? (negative ? 0x80000000u : 0x7FFFFFFFu) : 0xFFFFFFFFu;
  uint64_t value = 0;
  for (; i < text.size(); ++i) {
    int digit = DigitValue(text[i], base);
    if (digit < 0) return 0;
    value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    if (value > limit) return 0;
  }
  uint32_t bits = static_cast<uint32_t>(value);
  if (negative) bits = 0u - bits;
  return static_cast<int32_t>(bits);
}

bool ApplyCommandLineDate(RunState& state, Platform& platform) {
  if (state.ParameterLine.empty()) return true;
  std::string_view text = Slice(state.ParameterLine, 1, 255);
  DateRead date = ReadDate(text, state.Date.Month, state.Date.Year);
  state.Date.Day = date.Day;
  state.Date.Month = date.Month;
  state.Date.Year = date.Year;
  if (state.Date.Day != kNone) return true;
  Text warning = "Neplatn\xFD parametr:  ";
  warning.Append(state.ParameterLine.view());
  platform.ShowBox(0, warning.c_str(), ProgramCaption, kBoxIconWarning);
  return false;
}
