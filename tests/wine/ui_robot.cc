// The UI robot of the Windows suite: runs KX5.EXE in a prepared folder as a
// case file says, finds every message box the program shows, and those of
// the editions it hands the run to, reads each the way a person sees it
// (caption, text, owner, icon, buttons), presses the button the case asks
// for, and compares all of it, and the exit codes, with the case's
// expectations.
//
//   ui_robot CASE FOLDER PROGRAM STAND_IN WATCHWORDS HOME_ADDRESS
//            [SECOND SECOND_WATCHWORDS]
//
// CASE is a case file (see cases/README.txt), FOLDER the folder the program
// runs in (made empty by the runner), PROGRAM the KX5.EXE under test,
// STAND_IN the stand-in for another year's edition, WATCHWORDS the
// watchwords.dat the program was built from, HOME_ADDRESS the address of
// the program's web page, SECOND another real edition built from the same
// source and SECOND_WATCHWORDS its texts. Prints a transcript; exit code 0
// when everything matched, 1 when something did not, 2 when the case could
// not be run.

#include <windows.h>
// After windows.h, which it needs:
#include <tlhelp32.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::string;  // Windows-1250 bytes

constexpr UINT kCodePage1250 = 1250;
constexpr DWORD kBoxTimeoutMs = 30000;
constexpr DWORD kExitTimeoutMs = 30000;
// More processes than any case's run has (its program and the editions it
// hands over to): a run beyond it is a chain of editions handing the run on
// without end, and is stopped at once instead of after the time allowed.
constexpr size_t kRunProcessLimit = 8;

[[noreturn]] void Fail(const std::string& message) { throw std::runtime_error(message); }

// ---------------------------------------------------------------------------
// Encodings

std::wstring Widen(const std::string& bytes, UINT codePage, DWORD flags = 0) {
  if (bytes.empty()) return std::wstring();
  int n = MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()),
                              nullptr, 0);
  if (n <= 0) Fail("text not in code page " + std::to_string(codePage));
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()), wide.data(),
                      n);
  return wide;
}

// UTF-16 as Windows-1250; `exact` is cleared when a character has no byte.
Bytes ToCp1250(const std::wstring& wide, bool* exact) {
  *exact = true;
  if (wide.empty()) return Bytes();
  BOOL usedDefault = FALSE;
  int n = WideCharToMultiByte(kCodePage1250, WC_NO_BEST_FIT_CHARS, wide.data(),
                              static_cast<int>(wide.size()), nullptr, 0, nullptr, &usedDefault);
  Bytes bytes(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(kCodePage1250, WC_NO_BEST_FIT_CHARS, wide.data(),
                      static_cast<int>(wide.size()), bytes.data(), n, nullptr, &usedDefault);
  if (usedDefault) *exact = false;
  return bytes;
}

std::string ToUtf8(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string utf8(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), n,
                      nullptr, nullptr);
  return utf8;
}

// Case files are UTF-8; what they describe is Windows-1250.
Bytes Utf8ToCp1250(const std::string& utf8) {
  bool exact = false;
  Bytes bytes = ToCp1250(Widen(utf8, CP_UTF8, MB_ERR_INVALID_CHARS), &exact);
  if (!exact) Fail("'" + utf8 + "' has a character that Windows-1250 lacks");
  return bytes;
}

// Windows-1250 bytes for the transcript: UTF-8, with line breaks, tabs,
// backslashes and the bytes that are no character written as escapes.
std::string Shown(const Bytes& bytes) {
  std::string shown;
  for (char c : bytes) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '\r') {
      shown += "\\r";
    } else if (c == '\n') {
      shown += "\\n";
    } else if (c == '\t') {
      shown += "\\t";
    } else if (c == '\\') {
      shown += "\\\\";
    } else if (u < 0x20 || u == 0x81 || u == 0x83 || u == 0x88 || u == 0x90 || u == 0x98) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", u);
      shown += escape;
    } else {
      shown += ToUtf8(Widen(Bytes(1, c), kCodePage1250));
    }
  }
  return shown;
}

// ---------------------------------------------------------------------------
// Expected texts: literal bytes and a few kinds of variable parts

enum class PartKind {
  Literal,
  CodeAddress,   // {code}: 8 hex digits, an address inside the program's code
  AnyAddress,    // {address}: 8 hex digits
  AddressLines,  // {address lines}: any number of "  0x" + 8 hex digits + CR LF
};

struct Part {
  PartKind Kind;
  Bytes Text;
};

struct Pattern {
  std::vector<Part> Parts;
  std::string Source;  // as the case file wrote it

  void Add(const Bytes& bytes) {
    if (bytes.empty()) return;
    if (Parts.empty() || Parts.back().Kind != PartKind::Literal) {
      Parts.push_back({PartKind::Literal, Bytes()});
    }
    Parts.back().Text += bytes;
  }
  bool Fixed() const {
    return std::all_of(Parts.begin(), Parts.end(),
                       [](const Part& p) { return p.Kind == PartKind::Literal; });
  }
  Bytes FixedText() const {
    Bytes text;
    for (const Part& part : Parts) text += part.Text;
    return text;
  }
};

struct CodeRange {
  uint32_t Low = 0;
  uint32_t High = 0;  // one past the end
};

bool ReadHex8(const Bytes& text, size_t at, uint32_t* value) {
  if (at + 8 > text.size()) return false;
  uint32_t v = 0;
  for (size_t i = at; i < at + 8; ++i) {
    char c = text[i];
    uint32_t digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<uint32_t>(c - '0');
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<uint32_t>(c - 'A' + 10);
    } else {
      return false;
    }
    v = v * 16 + digit;
  }
  *value = v;
  return true;
}

bool Matches(const Pattern& pattern, const Bytes& text, const CodeRange& code) {
  size_t at = 0;
  for (const Part& part : pattern.Parts) {
    uint32_t value = 0;
    switch (part.Kind) {
      case PartKind::Literal:
        if (text.compare(at, part.Text.size(), part.Text) != 0) return false;
        at += part.Text.size();
        break;
      case PartKind::CodeAddress:
        if (!ReadHex8(text, at, &value) || value < code.Low || value >= code.High) return false;
        at += 8;
        break;
      case PartKind::AnyAddress:
        if (!ReadHex8(text, at, &value)) return false;
        at += 8;
        break;
      case PartKind::AddressLines:
        while (text.compare(at, 4, "  0x") == 0 && ReadHex8(text, at + 4, &value) &&
               text.compare(at + 12, 2, "\r\n") == 0) {
          at += 14;
        }
        break;
    }
  }
  return at == text.size();
}

// ---------------------------------------------------------------------------
// The case file

struct ExpectedBox {
  int Line = 0;
  Pattern Caption;
  Pattern Text;
  std::string Owner = "none";
  std::string Icon = "none";
  std::string Buttons;
  int Press = 0;
  std::string Fault;  // instead of a press: "bad-address" or "stack-overflow"
};

struct FileToWrite {
  std::string Name;
  Bytes Content;
};

struct CopyToMake {
  std::string Name;
  std::string From;  // "program", "stand-in" or "second"
};

// An edition the run hands over to, and the exit code it ends with.
struct HandOff {
  std::string Name;
  uint32_t ExitCode = 0;
};

// The name under which the program under test is always in the folder.
const char* const kOwnCopy = "KX5.EXE";

struct Case {
  std::string Desktop = "none";
  std::vector<FileToWrite> Files;
  std::vector<CopyToMake> Copies;
  std::string Start = kOwnCopy;  // the program in the folder that the run starts
  bool InPlace = false;          // the run starts PROGRAM itself, where it is
  std::string Arguments;         // UTF-8, placeholders unexpanded
  std::vector<ExpectedBox> Boxes;
  bool HasExit = false;
  uint32_t ExitCode = 0;
  bool HasStarted = false;
  std::string Started;  // "none", or the expected command line
  std::string StartedIn;
  std::vector<HandOff> HandOffs;
};

// What placeholders are replaced with.
struct Context {
  std::string Folder;
  std::string HomeAddress;
  std::vector<Bytes> Watchwords;        // the strings of watchwords.dat in order
  std::vector<Bytes> SecondWatchwords;  // those of the second edition, if given
  WORD TodayWeekday = 0;                // 0 = Sunday
  std::string OwnerWindow;              // decimal handle of the robot's window
};

const char* const WeekdayCodes[7] = {"NE", "PO", "UT", "ST", "CT", "PA", "SO"};
const char* const kWeekdayNames[7] = {"Neděle",  "Pondělí", "Úterý", "Středa",
                                      "Čtvrtek", "Pátek",   "Sobota"};

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  return std::vector<std::string>(std::istream_iterator<std::string>(in),
                                  std::istream_iterator<std::string>());
}

// Expands the placeholders and escapes of a case text into `pattern`.
void Expand(const std::string& source, const Context& context, Pattern* pattern) {
  pattern->Source = source;
  std::string literal;  // UTF-8 waiting to be converted
  auto flush = [&] {
    pattern->Add(Utf8ToCp1250(literal));
    literal.clear();
  };
  for (size_t i = 0; i < source.size(); ++i) {
    char c = source[i];
    if (c == '\\' && i + 1 < source.size()) {
      char e = source[++i];
      if (e == 'r') {
        literal += '\r';
      } else if (e == 'n') {
        literal += '\n';
      } else if (e == 't') {
        literal += '\t';
      } else if (e == 's') {
        literal += ' ';  // a blank that an editor cannot strip off a line's end
      } else if (e == '\\' || e == '{' || e == '}') {
        literal += e;
      } else {
        Fail("unknown escape \\" + std::string(1, e));
      }
      continue;
    }
    if (c != '{') {
      literal += c;
      continue;
    }
    size_t close = source.find('}', i);
    if (close == std::string::npos) Fail("unclosed { in: " + source);
    std::string inside = source.substr(i + 1, close - i - 1);
    i = close;
    std::vector<std::string> words = Words(inside);
    if (words.empty()) Fail("empty {} in: " + source);
    flush();
    if (words[0] == "watchword" && (words.size() == 4 || words.size() == 5)) {
      int month = std::stoi(words[1]);
      int day = std::stoi(words[2]);
      size_t index = static_cast<size_t>(((month - 1) * 31 + (day - 1)) * 2);
      if (words[3] == "new") {
        ++index;
      } else if (words[3] != "old") {
        Fail("{watchword M D old|new [second]}, not: " + inside);
      }
      if (words.size() == 5 && words[4] != "second") {
        Fail("{watchword M D old|new [second]}, not: " + inside);
      }
      const std::vector<Bytes>& texts =
          words.size() == 5 ? context.SecondWatchwords : context.Watchwords;
      if (month < 1 || month > 12 || day < 1 || day > 31 || index >= texts.size()) {
        Fail("no such watchword: " + inside);
      }
      pattern->Add(texts[index]);
    } else if (inside == "home") {
      pattern->Add(context.HomeAddress);
    } else if (inside == "folder") {
      pattern->Add(context.Folder);
    } else if (inside == "window") {
      pattern->Add(context.OwnerWindow);
    } else if (inside == "weekday code today") {
      pattern->Add(WeekdayCodes[context.TodayWeekday]);
    } else if (inside == "weekday code tomorrow") {
      pattern->Add(WeekdayCodes[(context.TodayWeekday + 1) % 7]);
    } else if (inside == "weekday name today") {
      pattern->Add(Utf8ToCp1250(kWeekdayNames[context.TodayWeekday]));
    } else if (words[0] == "repeat" && words.size() >= 3) {
      // {repeat N TEXT}: TEXT is everything after the one blank behind N.
      size_t count = std::stoul(words[1]);
      size_t numberEnd = inside.find(' ', inside.find(words[1]));
      Pattern piece;
      Expand(inside.substr(numberEnd + 1), context, &piece);
      if (!piece.Fixed()) Fail("{repeat} of a variable text: " + inside);
      for (size_t k = 0; k < count; ++k) pattern->Add(piece.FixedText());
    } else if (inside == "code") {
      pattern->Parts.push_back({PartKind::CodeAddress, Bytes()});
    } else if (inside == "address") {
      pattern->Parts.push_back({PartKind::AnyAddress, Bytes()});
    } else if (inside == "address lines") {
      pattern->Parts.push_back({PartKind::AddressLines, Bytes()});
    } else {
      Fail("unknown placeholder {" + inside + "}");
    }
  }
  flush();
}

Bytes ExpandFixed(const std::string& source, const Context& context) {
  Pattern pattern;
  Expand(source, context, &pattern);
  if (!pattern.Fixed()) Fail("a pattern where a plain text belongs: " + source);
  return pattern.FixedText();
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// "key rest of the line" -> key, rest
void SplitKey(const std::string& line, std::string* key, std::string* rest) {
  size_t start = line.find_first_not_of(" \t");
  size_t end = line.find_first_of(" \t", start);
  *key = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
  size_t value = end == std::string::npos ? std::string::npos : line.find_first_not_of(" \t", end);
  *rest = value == std::string::npos ? std::string() : line.substr(value);
}

// Parses the case. Texts stay unexpanded until the robot's window exists.
struct RawBox {
  int Line;
  std::vector<std::pair<std::string, std::string>> Fields;
};

struct RawCase {
  Case Plain;
  std::vector<RawBox> Boxes;
  struct File {
    std::string Name;
    std::string Encoding;  // empty: Windows-1250; "utf-8" or "utf-8-bom"
    std::vector<std::string> Lines;
  };
  std::vector<File> Files;
};

RawCase ParseCase(const std::string& path) {
  RawCase parsed;
  std::vector<std::string> lines = SplitLines(ReadWholeFile(path));
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    int number = static_cast<int>(i + 1);
    auto where = [&] { return path + ":" + std::to_string(number) + ": "; };
    if (line.empty() || line[0] == '#') continue;
    std::string key, rest;
    if (line[0] == ' ' || line[0] == '\t') {
      SplitKey(line, &key, &rest);
      if (key.empty() || key[0] == '#') continue;
      if (parsed.Boxes.empty()) Fail(where() + "a box field outside a box");
      parsed.Boxes.back().Fields.emplace_back(key, rest);
      continue;
    }
    SplitKey(line, &key, &rest);
    if (key == "desktop") {
      if (rest != "progman" && rest != "none") Fail(where() + "desktop progman|none");
      parsed.Plain.Desktop = rest;
    } else if (key == "file") {
      std::vector<std::string> content;
      size_t j = i + 1;
      while (j < lines.size() && lines[j] != "end") content.push_back(lines[j++]);
      if (j == lines.size()) Fail(where() + "file without end");
      std::vector<std::string> words = Words(rest);
      if (words.empty() || words.size() > 2 ||
          (words.size() == 2 && words[1] != "utf-8" && words[1] != "utf-8-bom")) {
        Fail(where() + "file NAME [utf-8|utf-8-bom]");
      }
      parsed.Files.push_back({words[0], words.size() == 2 ? words[1] : "", content});
      i = j;
    } else if (key == "copy") {
      std::vector<std::string> words = Words(rest);
      if (words.size() != 2 ||
          (words[1] != "program" && words[1] != "stand-in" && words[1] != "second")) {
        Fail(where() + "copy NAME program|stand-in|second");
      }
      parsed.Plain.Copies.push_back({words[0], words[1]});
    } else if (key == "start") {
      if (rest.empty() || rest.find_first_of("\\/ ") != std::string::npos) {
        Fail(where() + "start NAME");
      }
      parsed.Plain.Start = rest;
    } else if (key == "in-place") {
      parsed.Plain.InPlace = true;
    } else if (key == "handoff") {
      std::vector<std::string> words = Words(rest);
      if (words.size() != 3 || words[1] != "exit") Fail(where() + "handoff NAME exit CODE");
      parsed.Plain.HandOffs.push_back({words[0], static_cast<uint32_t>(std::stoul(words[2]))});
    } else if (key == "link") {
      // Made by the runner before the robot starts: a link to a Linux file.
    } else if (key == "run") {
      parsed.Plain.Arguments = rest;
    } else if (key == "box") {
      parsed.Boxes.push_back({number, {}});
    } else if (key == "exit") {
      parsed.Plain.HasExit = true;
      parsed.Plain.ExitCode = static_cast<uint32_t>(std::stoul(rest));
    } else if (key == "started") {
      parsed.Plain.HasStarted = true;
      parsed.Plain.Started = rest;
    } else if (key == "started-in") {
      parsed.Plain.StartedIn = rest;
    } else {
      Fail(where() + "unknown line: " + line);
    }
  }
  if (!parsed.Plain.HasExit) Fail(path + ": the case names no exit code");
  return parsed;
}

Case ExpandCase(const RawCase& raw, const Context& context) {
  Case expanded = raw.Plain;
  for (const RawCase::File& file : raw.Files) {
    // A UTF-8 file holds the case's own bytes, unexpanded, as an editor
    // that saves UTF-8 would write them.
    Bytes content = file.Encoding == "utf-8-bom" ? "\xEF\xBB\xBF" : "";
    for (const std::string& line : file.Lines) {
      content += (file.Encoding.empty() ? ExpandFixed(line, context) : line) + "\r\n";
    }
    expanded.Files.push_back({file.Name, content});
  }
  for (const RawBox& box : raw.Boxes) {
    ExpectedBox expected;
    expected.Line = box.Line;
    for (const auto& [key, value] : box.Fields) {
      if (key == "caption") {
        Expand(value, context, &expected.Caption);
      } else if (key == "text") {
        Expand(value, context, &expected.Text);
      } else if (key == "owner") {
        expected.Owner = value;
      } else if (key == "icon") {
        expected.Icon = value;
      } else if (key == "buttons") {
        expected.Buttons = value;
      } else if (key == "press") {
        expected.Press = std::stoi(value);
      } else if (key == "fault") {
        if (value != "bad-address" && value != "stack-overflow") {
          Fail("fault bad-address|stack-overflow, not: " + value);
        }
        expected.Fault = value;
      } else {
        Fail("unknown box field: " + key);
      }
    }
    if (expected.Press == 0 && expected.Fault.empty()) {
      Fail("the box of line " + std::to_string(box.Line) + " says neither press nor fault");
    }
    expanded.Boxes.push_back(expected);
  }
  return expanded;
}

// ---------------------------------------------------------------------------
// Windows of the robot

LRESULT CALLBACK QuietWindow(HWND window, UINT message, WPARAM w, LPARAM l) {
  return DefWindowProcW(window, message, w, l);
}

HWND MakeWindow(const wchar_t* className) {
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = QuietWindow;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = className;
  RegisterClassW(&windowClass);
  // Never shown: the boxes' pixels must stay uncovered for the icon check.
  HWND window = CreateWindowExW(0, className, L"", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                                nullptr, windowClass.hInstance, nullptr);
  if (window == nullptr) Fail("cannot create a window of class " + ToUtf8(className));
  return window;
}

// Lets the robot's windows answer: a box disables and enables its owner by
// messages that wait for the owner's thread.
void PumpFor(DWORD milliseconds) {
  DWORD start = GetTickCount();
  do {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  } while (GetTickCount() - start < milliseconds);
}

// ---------------------------------------------------------------------------
// Reading a box

struct SeenBox {
  HWND Window = nullptr;
  Bytes Caption;
  Bytes Text;
  bool ExactCharacters = true;
  std::string Owner;
  std::string Icon;
  std::string Buttons;
  std::vector<std::pair<int, HWND>> ButtonWindows;
  std::string Action;
};

std::wstring WindowText(HWND window) {
  int length = GetWindowTextLengthW(window);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  int got = GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<size_t>(got > 0 ? got : 0));
  return text;
}

std::string ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return ToUtf8(name);
}

struct BoxSearch {
  const std::vector<DWORD>* ProcessIds;
  const std::vector<HWND>* Known;
  HWND Found;
};

BOOL CALLBACK FindBox(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<BoxSearch*>(parameter);
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  const std::vector<DWORD>& ids = *search->ProcessIds;
  if (std::find(ids.begin(), ids.end(), processId) == ids.end() || !IsWindowVisible(window)) {
    return TRUE;
  }
  if (ClassOf(window) != "#32770") return TRUE;
  if (std::find(search->Known->begin(), search->Known->end(), window) != search->Known->end()) {
    return TRUE;
  }
  search->Found = window;
  return FALSE;
}

HWND NewBoxOf(const std::vector<DWORD>& processIds, const std::vector<HWND>& known) {
  BoxSearch search{&processIds, &known, nullptr};
  EnumWindows(FindBox, reinterpret_cast<LPARAM>(&search));
  return search.Found;
}

std::vector<DWORD> Pixels(HDC dc, HBITMAP bitmap, int width, int height) {
  std::vector<DWORD> pixels(static_cast<size_t>(width * height));
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS);
  return pixels;
}

// Which standard icon the box shows. Icons belong to the process that loaded
// them, so the box's icon cannot be asked for its image; instead the pixels
// on screen are compared with each standard icon as this process draws it:
// every fully opaque pixel must be the same.
std::string IdentifyIcon(HWND iconWindow) {
  static const struct {
    LPCSTR Id;
    const char* Name;
  } kIcons[] = {{IDI_HAND, "error"},
                {IDI_QUESTION, "question"},
                {IDI_EXCLAMATION, "warning"},
                {IDI_ASTERISK, "information"}};
  RECT place;
  GetWindowRect(iconWindow, &place);
  int width = place.right - place.left, height = place.bottom - place.top;
  if (width <= 0 || height <= 0) return "unknown";
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP shot = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ old = SelectObject(memory, shot);
  BitBlt(memory, 0, 0, width, height, screen, place.left, place.top, SRCCOPY);
  SelectObject(memory, old);
  std::vector<DWORD> onScreen = Pixels(memory, shot, width, height);
  std::string found = "unknown";
  for (const auto& icon : kIcons) {
    ICONINFO parts = {};
    if (!GetIconInfo(LoadIconA(nullptr, icon.Id), &parts)) continue;
    BITMAP size = {};
    GetObjectW(parts.hbmColor, sizeof size, &size);
    std::vector<DWORD> colour = Pixels(memory, parts.hbmColor, size.bmWidth, size.bmHeight);
    std::vector<DWORD> mask = Pixels(memory, parts.hbmMask, size.bmWidth, size.bmHeight);
    DeleteObject(parts.hbmColor);
    DeleteObject(parts.hbmMask);
    bool hasAlpha = std::any_of(colour.begin(), colour.end(), [](DWORD p) { return p >> 24; });
    int opaque = 0, same = 0;
    for (int y = 0; y < size.bmHeight && y < height; ++y) {
      for (int x = 0; x < size.bmWidth && x < width; ++x) {
        size_t i = static_cast<size_t>(y * size.bmWidth + x);
        bool isOpaque = hasAlpha ? (colour[i] >> 24) == 0xFF : (mask[i] & 0xFFFFFF) == 0;
        if (!isOpaque) continue;
        ++opaque;
        if ((colour[i] & 0xFFFFFF) == (onScreen[static_cast<size_t>(y * width + x)] & 0xFFFFFF)) {
          ++same;
        }
      }
    }
    if (opaque > 0 && same == opaque) found = icon.Name;
  }
  DeleteObject(shot);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return found;
}

struct ChildList {
  std::vector<HWND> Windows;
};

BOOL CALLBACK CollectChild(HWND window, LPARAM parameter) {
  reinterpret_cast<ChildList*>(parameter)->Windows.push_back(window);
  return TRUE;
}

SeenBox ReadBox(HWND box, HWND robotWindow, HWND progmanWindow) {
  SeenBox seen;
  seen.Window = box;
  bool exact = true;
  seen.Caption = ToCp1250(WindowText(box), &exact);
  seen.ExactCharacters = exact;
  HWND owner = GetWindow(box, GW_OWNER);
  if (owner == nullptr) {
    seen.Owner = "none";
  } else if (owner == robotWindow) {
    seen.Owner = "robot";
  } else if (owner == progmanWindow && progmanWindow != nullptr) {
    seen.Owner = "progman";
  } else {
    char text[32];
    std::snprintf(text, sizeof text, "other 0x%08lX",
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(owner)));
    seen.Owner = text;
  }
  ChildList children;
  EnumChildWindows(box, CollectChild, reinterpret_cast<LPARAM>(&children));
  HWND iconWindow = nullptr;
  for (HWND child : children.Windows) {
    std::string type = ClassOf(child);
    LONG style = GetWindowLongW(child, GWL_STYLE);
    if (type == "Static" && (style & SS_TYPEMASK) == SS_ICON) {
      iconWindow = child;
    } else if (type == "Static") {
      seen.Text = ToCp1250(WindowText(child), &exact);
      if (!exact) seen.ExactCharacters = false;
    } else if (type == "Button" && IsWindowVisible(child)) {
      int id = GetDlgCtrlID(child);
      seen.ButtonWindows.emplace_back(id, child);
      if (!seen.Buttons.empty()) seen.Buttons += ' ';
      seen.Buttons += std::to_string(id) + ":" + ToUtf8(WindowText(child));
    }
  }
  seen.Icon = "none";
  DWORD_PTR icon = 0;
  if (iconWindow != nullptr && IsWindowVisible(iconWindow) &&
      SendMessageTimeoutW(iconWindow, STM_GETICON, 0, 0, SMTO_NORMAL, 5000, &icon) && icon != 0) {
    // The box may still be painting: look again for a while.
    for (int attempt = 0; attempt < 40; ++attempt) {
      seen.Icon = IdentifyIcon(iconWindow);
      if (seen.Icon != "unknown") break;
      PumpFor(50);
    }
  }
  return seen;
}

// ---------------------------------------------------------------------------
// Faults made inside the program, for its exception filter

// A thread that starts at an address where nothing is mapped.
bool StartThreadAtBadAddress(HANDLE process) {
  auto start = reinterpret_cast<LPTHREAD_START_ROUTINE>(static_cast<uintptr_t>(0x10));
  HANDLE thread = CreateRemoteThread(process, nullptr, 0, start, nullptr, 0, nullptr);
  if (thread == nullptr) return false;
  CloseHandle(thread);
  return true;
}

// A thread that calls itself until its stack is used up.
bool StartOverflowingThread(HANDLE process) {
  static const unsigned char kCallItself[] = {0xE8, 0xFB, 0xFF, 0xFF, 0xFF};
  void* code =
      VirtualAllocEx(process, nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE);
  if (code == nullptr) return false;
  SIZE_T written = 0;
  if (!WriteProcessMemory(process, code, kCallItself, sizeof kCallItself, &written)) return false;
  FlushInstructionCache(process, code, sizeof kCallItself);
  HANDLE thread = CreateRemoteThread(process, nullptr, 256 * 1024,
                                     reinterpret_cast<LPTHREAD_START_ROUTINE>(code), nullptr,
                                     STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread == nullptr) return false;
  CloseHandle(thread);
  return true;
}

// ---------------------------------------------------------------------------

CodeRange CodeOf(const std::string& program) {
  std::string image = ReadWholeFile(program);
  auto dword = [&](size_t at) {
    if (at + 4 > image.size()) Fail(program + " is no program file");
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i)
      v |= static_cast<uint32_t>(static_cast<unsigned char>(image[at + i])) << (8 * i);
    return v;
  };
  uint32_t header = dword(0x3C);
  if (image.compare(header, 4, std::string("PE\0\0", 4)) != 0) Fail(program + " is no PE file");
  size_t optional = header + 24;
  uint32_t sizeOfCode = dword(optional + 4);
  uint32_t baseOfCode = dword(optional + 20);
  uint32_t imageBase = dword(optional + 28);
  return CodeRange{imageBase + baseOfCode, imageBase + baseOfCode + sizeOfCode};
}

std::vector<Bytes> ReadWatchwords(const std::string& path) {
  std::string data = ReadWholeFile(path);
  std::vector<Bytes> strings;
  size_t start = 0;
  for (size_t i = 0; i < data.size(); ++i) {
    if (data[i] == '\0') {
      strings.push_back(data.substr(start, i - start));
      start = i + 1;
    }
  }
  if (strings.size() != 744) {
    Fail(path + " holds " + std::to_string(strings.size()) + " strings, not 744");
  }
  return strings;
}

void WriteBytes(const std::string& path, const Bytes& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) Fail("cannot write " + path);
}

bool FileExists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The names of the programs in the case's folder.
std::vector<std::string> ProgramsOf(const Case& test, const std::string& started) {
  std::string name = started.substr(started.find_last_of("\\/") + 1);
  std::vector<std::string> names = {kOwnCopy, name};
  for (const CopyToMake& copy : test.Copies) names.push_back(copy.Name);
  return names;
}

bool IsOneOf(const char* name, const std::vector<std::string>& names) {
  return std::any_of(names.begin(), names.end(),
                     [&](const std::string& n) { return lstrcmpiA(name, n.c_str()) == 0; });
}

// The processes of one run: the program the case starts and every program
// of the case's folder that it starts, directly or through another edition.
// Their handles stay open, so that an exit code can still be read, and a
// process id cannot be taken by another process, once a process has ended.
class RunProcesses {
 public:
  struct Member {
    DWORD Id = 0;
    std::string Name;
    HANDLE Handle = nullptr;
  };

  RunProcesses(const PROCESS_INFORMATION& first, const std::string& name,
               std::vector<std::string> programs)
      : programs_(std::move(programs)) {
    members_.push_back({first.dwProcessId, name, first.hProcess});
    ids_.push_back(first.dwProcessId);
  }
  ~RunProcesses() {
    for (const Member& member : members_) CloseHandle(member.Handle);
  }
  RunProcesses(const RunProcesses&) = delete;
  RunProcesses& operator=(const RunProcesses&) = delete;

  // Takes in the processes that those known so far have started. A
  // process's parent id outlives the parent, so an edition is found even
  // when the one that started it has already ended.
  void Refresh() {
    for (bool added = true; added;) {
      added = false;
      HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
      if (snapshot == INVALID_HANDLE_VALUE) return;
      PROCESSENTRY32 entry = {};
      entry.dwSize = sizeof entry;
      for (BOOL more = Process32First(snapshot, &entry); more;
           more = Process32Next(snapshot, &entry)) {
        if (Knows(entry.th32ProcessID) || !Knows(entry.th32ParentProcessID)) continue;
        if (!IsOneOf(entry.szExeFile, programs_)) continue;
        HANDLE handle = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_TERMINATE,
                                    FALSE, entry.th32ProcessID);
        if (handle == nullptr) continue;  // it has ended already
        members_.push_back({entry.th32ProcessID, entry.szExeFile, handle});
        ids_.push_back(entry.th32ProcessID);
        added = true;
      }
      CloseHandle(snapshot);
    }
  }

  // Whether every process of the run has ended, once those it started are
  // taken in.
  bool AllEnded() {
    if (!Ended()) return false;
    Refresh();
    return Ended();
  }

  void StopAll() {
    for (const Member& member : members_) {
      if (WaitForSingleObject(member.Handle, 0) == WAIT_TIMEOUT) {
        TerminateProcess(member.Handle, 99);
        WaitForSingleObject(member.Handle, 5000);
      }
    }
  }

  bool TooMany() const { return members_.size() > kRunProcessLimit; }

  const std::vector<DWORD>& Ids() const { return ids_; }
  const std::vector<Member>& Members() const { return members_; }
  HANDLE First() const { return members_.front().Handle; }

 private:
  bool Knows(DWORD id) const { return std::find(ids_.begin(), ids_.end(), id) != ids_.end(); }
  bool Ended() const {
    return std::all_of(members_.begin(), members_.end(), [](const Member& member) {
      return WaitForSingleObject(member.Handle, 0) == WAIT_OBJECT_0;
    });
  }

  std::vector<std::string> programs_;
  std::vector<Member> members_;
  std::vector<DWORD> ids_;
};

DWORD ExitCodeOf(HANDLE process) {
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  return code;
}

// Ends the processes started from the case's programs, if any runs; returns
// their names.
std::vector<std::string> EndCopies(const Case& test, const std::string& started) {
  std::vector<std::string> running;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return running;
  PROCESSENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
    if (!IsOneOf(entry.szExeFile, ProgramsOf(test, started))) continue;
    running.push_back(entry.szExeFile);
    HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, entry.th32ProcessID);
    if (process != nullptr) {
      TerminateProcess(process, 99);
      CloseHandle(process);
    }
  }
  CloseHandle(snapshot);
  return running;
}

class Transcript {
 public:
  void Line(const std::string& text) { text_ += text + "\n"; }
  void Mismatch(const std::string& what, const std::string& expected, const std::string& observed) {
    ok_ = false;
    Line("  !! " + what + " differs");
    Line("     expected: " + expected);
    Line("     observed: " + observed);
  }
  void Problem(const std::string& text) {
    ok_ = false;
    Line("  !! " + text);
  }
  bool ok() const { return ok_; }
  void Print() const {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text_.data(), static_cast<DWORD>(text_.size()),
              &written, nullptr);
  }

 private:
  std::string text_;
  bool ok_ = true;
};

void CompareBox(const ExpectedBox& expected, const SeenBox& seen, const CodeRange& code,
                Transcript& out) {
  out.Line("  caption  " + Shown(seen.Caption));
  out.Line("  text     " + Shown(seen.Text));
  out.Line("  owner    " + seen.Owner);
  out.Line("  icon     " + seen.Icon);
  out.Line("  buttons  " + seen.Buttons);
  out.Line("  " + seen.Action);
  if (!seen.ExactCharacters) out.Problem("the box shows characters that Windows-1250 lacks");
  auto compareText = [&](const char* what, const Pattern& pattern, const Bytes& text) {
    if (Matches(pattern, text, code)) return;
    out.Mismatch(what, pattern.Fixed() ? Shown(pattern.FixedText()) : pattern.Source, Shown(text));
  };
  compareText("caption", expected.Caption, seen.Caption);
  compareText("text", expected.Text, seen.Text);
  if (expected.Owner != seen.Owner) out.Mismatch("owner", expected.Owner, seen.Owner);
  if (expected.Icon != seen.Icon) out.Mismatch("icon", expected.Icon, seen.Icon);
  if (expected.Buttons != seen.Buttons) out.Mismatch("buttons", expected.Buttons, seen.Buttons);
}

// Closes a box the case did not expect, or whose button is missing.
void Dismiss(const SeenBox& seen) {
  if (!seen.ButtonWindows.empty()) {
    PostMessageW(seen.ButtonWindows.front().second, BM_CLICK, 0, 0);
  } else {
    PostMessageW(seen.Window, WM_CLOSE, 0, 0);
  }
}

bool WaitGone(HWND box) {
  for (int i = 0; i < 500 && IsWindow(box) && IsWindowVisible(box); ++i) PumpFor(20);
  return !(IsWindow(box) && IsWindowVisible(box));
}

int RunCase(int argc, char** argv) {
  if (argc != 7 && argc != 9) {
    std::fprintf(stderr,
                 "usage: ui_robot CASE FOLDER PROGRAM STAND_IN WATCHWORDS HOME_ADDRESS"
                 " [SECOND SECOND_WATCHWORDS]\n");
    return 2;
  }
  const std::string casePath = argv[1], folder = argv[2], program = argv[3], standIn = argv[4];
  RawCase raw = ParseCase(casePath);

  Context context;
  context.Folder = folder;
  context.HomeAddress = argv[6];
  context.Watchwords = ReadWatchwords(argv[5]);
  const std::string second = argc == 9 ? argv[7] : "";
  if (argc == 9) context.SecondWatchwords = ReadWatchwords(argv[8]);
  SYSTEMTIME before;
  GetLocalTime(&before);
  context.TodayWeekday = before.wDayOfWeek;

  HWND robotWindow = MakeWindow(L"KxRobotOwner");
  context.OwnerWindow = std::to_string(reinterpret_cast<uintptr_t>(robotWindow));
  HWND progmanWindow = nullptr;
  if (raw.Plain.Desktop == "progman") {
    if (FindWindowA("Progman", nullptr) != nullptr) Fail("a Progman window exists already");
    progmanWindow = MakeWindow(L"Progman");
  } else if (FindWindowA("Progman", nullptr) != nullptr) {
    Fail("the case wants no Progman window, but the desktop has one");
  }
  Case test = ExpandCase(raw, context);

  for (const FileToWrite& file : test.Files) WriteBytes(folder + "\\" + file.Name, file.Content);
  for (const CopyToMake& copy : test.Copies) {
    if (copy.From == "second" && second.empty()) Fail("the case needs a second edition");
    const std::string& from = copy.From == "program"  ? program
                              : copy.From == "second" ? second
                                                      : standIn;
    if (!CopyFileA(from.c_str(), (folder + "\\" + copy.Name).c_str(), FALSE)) {
      Fail("cannot copy " + from);
    }
  }
  std::string started = program;
  if (test.InPlace) {
    // As an installed program is started: where it is, in another folder.
    if (!test.Copies.empty() || test.Start != kOwnCopy) Fail("in-place with copy or start lines");
  } else {
    std::string ownCopy = folder + "\\" + kOwnCopy;
    if (!CopyFileA(program.c_str(), ownCopy.c_str(), FALSE)) Fail("cannot copy " + program);
    started = folder + "\\" + test.Start;
    if (!FileExists(started))
      Fail("the case starts " + test.Start + ", which is not in the folder");
  }
  CodeRange code = CodeOf(program);

  Bytes commandLine = "\"" + started + "\"";
  Bytes arguments = ExpandFixed(test.Arguments, context);
  if (!arguments.empty()) commandLine += " " + arguments;

  Transcript out;
  out.Line("run " + Shown(commandLine));
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  std::vector<char> writable(commandLine.begin(), commandLine.end());
  writable.push_back('\0');
  if (!CreateProcessA(nullptr, writable.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                      &startup, &process)) {
    Fail("cannot start " + started + ": error " + std::to_string(GetLastError()));
  }
  CloseHandle(process.hThread);
  RunProcesses run(process, test.Start, ProgramsOf(test, started));

  std::vector<HWND> known;
  bool ended = false;
  for (size_t index = 0; index < test.Boxes.size() && !ended; ++index) {
    const ExpectedBox& expected = test.Boxes[index];
    out.Line("box " + std::to_string(index + 1) + " (case line " + std::to_string(expected.Line) +
             ")");
    HWND box = nullptr;
    DWORD start = GetTickCount();
    while (box == nullptr && GetTickCount() - start < kBoxTimeoutMs && !run.TooMany()) {
      run.Refresh();
      box = NewBoxOf(run.Ids(), known);
      if (box != nullptr) break;
      if (run.AllEnded()) {
        ended = true;
        break;
      }
      PumpFor(20);
    }
    if (box == nullptr) {
      out.Problem(ended           ? "the program ended instead of showing this box"
                  : run.TooMany() ? "the run started too many processes before this box"
                                  : "no box appeared within the time allowed");
      break;
    }
    known.push_back(box);
    PumpFor(100);
    SeenBox seen = ReadBox(box, robotWindow, progmanWindow);
    if (!expected.Fault.empty()) {
      seen.Action = "fault    " + expected.Fault;
      bool made = expected.Fault == "bad-address" ? StartThreadAtBadAddress(process.hProcess)
                                                  : StartOverflowingThread(process.hProcess);
      CompareBox(expected, seen, code, out);
      if (!made) out.Problem("could not start the faulting thread");
      continue;  // the box stays: the failure report comes next
    }
    auto button = std::find_if(seen.ButtonWindows.begin(), seen.ButtonWindows.end(),
                               [&](const auto& b) { return b.first == expected.Press; });
    seen.Action = "press    " + std::to_string(expected.Press);
    CompareBox(expected, seen, code, out);
    if (button == seen.ButtonWindows.end()) {
      out.Problem("the box has no button " + std::to_string(expected.Press));
      Dismiss(seen);
    } else {
      // Posted: the click is the box's to handle, the robot only watches.
      PostMessageW(button->second, BM_CLICK, 0, 0);
    }
    if (!WaitGone(box)) out.Problem("the box did not close");
  }

  // Whatever else shows is unexpected; the run, and every edition it handed
  // over to, must end by itself.
  DWORD start = GetTickCount();
  while (!run.AllEnded()) {
    if (run.TooMany()) {
      out.Problem("the run started more than " + std::to_string(kRunProcessLimit) +
                  " processes (a chain of editions handing the run on without end?); it is "
                  "stopped");
      run.StopAll();
      break;
    }
    if (GetTickCount() - start > kExitTimeoutMs) {
      out.Problem("the program did not end; it is stopped");
      run.StopAll();
      break;
    }
    HWND extra = NewBoxOf(run.Ids(), known);
    if (extra != nullptr) {
      known.push_back(extra);
      PumpFor(100);
      SeenBox seen = ReadBox(extra, robotWindow, progmanWindow);
      out.Problem("a box the case does not expect:");
      out.Line("  caption  " + Shown(seen.Caption));
      out.Line("  text     " + Shown(seen.Text));
      Dismiss(seen);
      WaitGone(extra);
    }
    PumpFor(20);
  }
  DWORD exitCode = ExitCodeOf(run.First());
  out.Line("exit " + std::to_string(exitCode));
  if (exitCode != test.ExitCode) {
    out.Mismatch("exit code", std::to_string(test.ExitCode), std::to_string(exitCode));
  }
  // The editions the run handed over to, in the order they were started.
  std::vector<HandOff> seenHandOffs;
  for (size_t i = 1; i < run.Members().size(); ++i) {
    const RunProcesses::Member& member = run.Members()[i];
    if (lstrcmpiA(member.Name.c_str(), kOwnCopy) != 0 &&
        std::none_of(test.Copies.begin(), test.Copies.end(), [&](const CopyToMake& copy) {
          return copy.From != "stand-in" && lstrcmpiA(copy.Name.c_str(), member.Name.c_str()) == 0;
        })) {
      continue;  // the stand-in is checked through what it writes down
    }
    seenHandOffs.push_back({member.Name, ExitCodeOf(member.Handle)});
    out.Line("handoff " + member.Name + " exit " + std::to_string(seenHandOffs.back().ExitCode));
  }
  auto listed = [](const std::vector<HandOff>& handOffs) {
    std::string text;
    for (const HandOff& h : handOffs) text += h.Name + " exit " + std::to_string(h.ExitCode) + "; ";
    return text.empty() ? std::string("none") : text;
  };
  bool sameHandOffs = seenHandOffs.size() == test.HandOffs.size() &&
                      std::equal(seenHandOffs.begin(), seenHandOffs.end(), test.HandOffs.begin(),
                                 [](const HandOff& a, const HandOff& b) {
                                   return lstrcmpiA(a.Name.c_str(), b.Name.c_str()) == 0 &&
                                          a.ExitCode == b.ExitCode;
                                 });
  if (!sameHandOffs) out.Mismatch("hand-offs", listed(test.HandOffs), listed(seenHandOffs));

  // A started edition writes down how it was started.
  if (test.HasStarted) {
    std::string record = folder + "\\COMMAND_LINE.TXT";
    if (test.Started == "none") {
      PumpFor(1000);
      if (FileExists(record))
        out.Problem("an edition was started: " + Shown(ReadWholeFile(record)));
    } else {
      for (int i = 0; i < 500 && !FileExists(record + ".done"); ++i) PumpFor(20);
      if (!FileExists(record + ".done")) {
        out.Problem("no edition was started");
      } else {
        Bytes line = ReadWholeFile(record);
        Bytes expectedLine = ExpandFixed(test.Started, context);
        out.Line("started " + Shown(line));
        if (line != expectedLine) out.Mismatch("command line", Shown(expectedLine), Shown(line));
        if (!test.StartedIn.empty()) {
          Bytes in = ReadWholeFile(folder + "\\CURRENT_FOLDER.TXT");
          Bytes expectedIn = ExpandFixed(test.StartedIn, context);
          out.Line("started-in " + Shown(in));
          if (in != expectedIn) out.Mismatch("current folder", Shown(expectedIn), Shown(in));
        }
      }
    }
  }
  std::vector<std::string> copies = EndCopies(test, started);
  for (const std::string& name : copies) out.Problem(name + " was running; it is stopped");

  SYSTEMTIME after;
  GetLocalTime(&after);
  if (after.wDayOfWeek != before.wDayOfWeek) {
    out.Problem("the day changed during the run, so the weekday lines are undecided: run again");
  }
  out.Line(out.ok() ? "all as expected" : "MISMATCH");
  out.Print();
  return out.ok() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return RunCase(argc, argv);
  } catch (const std::exception& problem) {
    std::fprintf(stderr, "ui_robot: %s\n", problem.what());
    return 2;
  }
}
