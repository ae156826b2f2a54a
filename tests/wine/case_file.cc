// The case file's parser and the expansion of its texts (see case_file.h).
#include "case_file.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "code_pages.h"
#include "expected_texts.h"
#include "startup_shims.h"

namespace robot {

namespace {

const char* const WeekdayCodes[7] = {"NE", "PO", "UT", "ST", "CT", "PA", "SO"};

// Splits at runs of whitespace, so leading, trailing and doubled blanks vanish, and a blank text
// gives an empty vector that callers test for before they use words[0].
std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  return std::vector<std::string>(std::istream_iterator<std::string>(in),
                                  std::istream_iterator<std::string>());
}

// The year after a placeholder's first word ({question 2008}), else 2005.
int YearOf(const std::vector<std::string>& words) {
  if (words.size() == 1) return 2005;
  // Exactly four ASCII digits are let through, so the stoi below can neither throw nor overflow.
  if (words[1].size() != 4 || words[1].find_first_not_of("0123456789") != std::string::npos) {
    Fail("{" + words[0] + " YEAR}, not: " + words[1]);
  }
  return std::stoi(words[1]);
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
    } else if (words[0] == "question" && words.size() <= 2) {
      pattern->Add(Utf8ToCp1250(expected::UpdateQuestion(context.HomeAddress, YearOf(words))));
    } else if (words[0] == "program" && words.size() <= 3 && words.size() >= 2 &&
               words[1] == "caption") {
      words.erase(words.begin());
      pattern->Add(Utf8ToCp1250(expected::ProgramCaption(YearOf(words))));
    } else if (words[0] == "day" && words.size() >= 3 && words.size() <= 4 &&
               words[1] == "caption") {
      // {day caption DATE old|new}, or {day caption DATE} for one box of both.
      std::string caption = expected::DayCaption(words[2]);
      if (words.size() == 4 && words[3] == "old") {
        caption = expected::OldTextCaption(words[2]);
      } else if (words.size() == 4 && words[3] == "new") {
        caption = expected::NewTextCaption(words[2]);
      } else if (words.size() == 4) {
        Fail("{day caption DATE [old|new]}, not: " + inside);
      }
      pattern->Add(Utf8ToCp1250(caption));
    } else if (inside == "note caption") {
      pattern->Add(Utf8ToCp1250(expected::kNoteCaption));
    } else if (inside == "failure caption") {
      pattern->Add(expected::kFailureCaption);
    } else if (inside == "failure start") {
      pattern->Add(expected::kFailureStart);
    } else if (inside == "invalid parameter") {
      pattern->Add(Utf8ToCp1250(expected::kInvalidParameter));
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
      pattern->Add(Utf8ToCp1250(expected::WeekdayName(context.TodayWeekday)));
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
    } else if (inside == "system") {
      pattern->Parts.push_back({PartKind::SystemAddress, Bytes()});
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

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      // Drops one carriage return, so files with LF and with CRLF line ends give the same lines.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  // Keeps a last line that lacks its newline; a text that ends in a newline gets no extra empty
  // line.
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// "key rest of the line" -> key, rest
void SplitKey(const std::string& line, std::string* key, std::string* rest) {
  size_t start = line.find_first_not_of(" \t");
  // Only the blanks around the key are cut. The rest keeps its inner and trailing blanks, and it
  // is empty when the key stands alone, as with "box".
  size_t end = line.find_first_of(" \t", start);
  *key = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
  size_t value = end == std::string::npos ? std::string::npos : line.find_first_not_of(" \t", end);
  *rest = value == std::string::npos ? std::string() : line.substr(value);
}

}  // namespace

Bytes ExpandFixed(const std::string& source, const Context& context) {
  Pattern pattern;
  Expand(source, context, &pattern);
  if (!pattern.Fixed()) Fail("a pattern where a plain text belongs: " + source);
  return pattern.FixedText();
}

std::string ReadWholeFile(const std::string& path) {
  // Binary mode keeps every byte as stored, including the zero bytes that ReadWatchwords splits
  // at.
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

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
    } else if (key == "shim") {
      if (!IsKnownShim(rest)) {
        Fail(where() + "shim box-owner-fails|own-path-garbage|clock YYYY-MM-DD|read-fails ERROR");
      }
      parsed.Plain.Shims.push_back(rest);
    } else if (key == "call") {
      std::vector<std::string> words = Words(rest);
      if (words.size() != 2 || words[1].rfind("0x", 0) != 0)
        Fail(where() + "call FUNCTION 0xARGUMENT");
      parsed.Plain.Call = words[0];
      parsed.Plain.CallArgument = static_cast<uint32_t>(std::stoul(words[1], nullptr, 16));
    } else if (key == "long-path") {
      parsed.Plain.LongPath = std::stoul(rest);
      if (parsed.Plain.LongPath == 0 || parsed.Plain.LongPath > 259) {
        Fail(where() + "long-path LENGTH (1 to 259)");
      }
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
      // Every line ends in CRLF, the last one included, whatever line ends the case file itself
      // uses.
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
    // Press 0 stands for "not given", so a written "press 0" is refused too unless the box names a
    // fault.
    if (expected.Press == 0 && expected.Fault.empty()) {
      Fail("the box of line " + std::to_string(box.Line) + " says neither press nor fault");
    }
    expanded.Boxes.push_back(expected);
  }
  return expanded;
}

std::vector<Bytes> ReadWatchwords(const std::string& path) {
  std::string data = ReadWholeFile(path);
  std::vector<Bytes> strings;
  size_t start = 0;
  for (size_t i = 0; i < data.size(); ++i) {
    // A string counts only once its zero byte is reached: empty strings are kept, and bytes behind
    // the last zero are dropped.
    if (data[i] == '\0') {
      strings.push_back(data.substr(start, i - start));
      start = i + 1;
    }
  }
  // 744 is 12 months * 31 days * 2 strings, the layout behind the index in Expand, whose highest
  // value is (11 * 31 + 30) * 2 + 1 = 743. The two must change together.
  if (strings.size() != 744) {
    Fail(path + " holds " + std::to_string(strings.size()) + " strings, not 744");
  }
  return strings;
}

}  // namespace robot
