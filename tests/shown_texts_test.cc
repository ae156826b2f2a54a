// Every text the program shows is written out once as a test expects it,
// in expected_texts.h, and once in the program. This finds every other copy
// of one in the tests, the program, the benchmarks, the manual pages and
// the web page: a copy that goes stale when the wording changes. The few
// that are meant (a page that quotes a caption, a script that cannot
// include a C++ header) are listed here, and each of them must hold the
// text as it is now, so that a change of wording fails until they follow.
//
// Files are searched as a reader would see their texts: Windows-1250 bytes
// as their characters, \xNN escapes decoded, string literals split across
// lines joined, and the escapes of the case files and of groff read.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "code_page.h"
#include "expected_texts.h"
#include "text_encoding.h"

namespace {

namespace fs = std::filesystem;

const fs::path kProject = KX_PROJECT_DIR;

// A text to look for, and the files where it is written on purpose.
struct ShownText {
  std::string Name;
  std::string Text;  // UTF-8
};

std::string Trimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The texts, or the fixed pieces of those with a variable part. Each piece
// is long enough not to turn up by chance. The product's name, "Korvana",
// is not among them: it is the caption of the program's boxes and also the
// name that the version block, the installer and the page give it.
std::vector<ShownText> ShownTexts() {
  std::vector<ShownText> texts = {
      {"day caption", std::string(expected::kDayCaptionWord) + " "},
      {"note caption", expected::kNoteCaption},
      {"invalid parameter", Trimmed(expected::kInvalidParameter)},
      {"page-open failure", expected::kPageOpenFailure},
      {"failure report", expected::kFailureStart},
  };
  for (const char* name : expected::kWeekdayNames) texts.push_back({"weekday name", name});
  // The question, cut at its year, its address and its paragraph break.
  const std::string year = "2005", home = "\x01";
  std::string question = expected::UpdateQuestion(home, 2005);
  for (const std::string& cut : {year, home, std::string("\r\r")}) {
    for (size_t at; (at = question.find(cut)) != std::string::npos;)
      question.replace(at, cut.size(), "\x02");
  }
  size_t start = 0;
  for (size_t end; start < question.size(); start = end + 1) {
    end = question.find('\x02', start);
    if (end == std::string::npos) end = question.size();
    std::string piece = question.substr(start, end - start);
    // Trimmed of the blanks and the full stop the pieces begin or end with.
    piece.erase(0, piece.find_first_not_of(". "));
    piece.erase(piece.find_last_not_of(' ') + 1);
    if (piece.size() >= 12) texts.push_back({"update question", piece});
  }
  return texts;
}

// The places where a text is defined: the program's one definition and its
// one expectation.
const std::multimap<std::string, std::string> kDefinitions = {
    {"day caption", "src/watchwords/day_texts_display.cc"},
    {"note caption", "src/reminder_diary.cc"},
    {"weekday name", "src/reminder_diary.cc"},
    {"invalid parameter", "src/command_line.cc"},
    {"page-open failure", "src/update_prompt.cc"},
    {"update question", "src/update_prompt.cc"},
    {"failure report", "src/fatal_failure.cc"},
};

// The deliberate copies: a file and the text it quotes on purpose, and why.
struct Copy {
  std::string Path;
  std::string Name;
  const char* Why;
};
const Copy kDeliberateCopies[] = {
    {"src/watchwords/day_texts_display.h", "day caption", "the comment that says what it shows"},
    {"man/kx.cs.1.in", "note caption", "the manual page describes the diary's boxes"},
    {"man/kx.en.1.in", "note caption", "the manual page describes the diary's boxes"},
    {"man/kx.cs.1.in", "invalid parameter", "the manual page describes the warning"},
    {"man/kx.en.1.in", "invalid parameter", "the manual page describes the warning"},
    {"site/tavra.htm", "note caption", "the page's table of diary lines"},
    {"site/tavra.htm", "weekday name", "the page's table of diary lines"},
    {"site/tavra.js", "day caption", "the page shows the day's boxes as the program would"},
    {"site/tavra.js", "weekday name", "the page names the weekday of a chosen date"},
    {"tests/site/browser_check.py", "day caption", "the page's boxes, checked in the browser"},
    {"tests/site/browser_check.py", "weekday name", "the page's boxes, checked in the browser"},
    {"tests/site/browser_check.py", "invalid parameter",
     "the page's warning, checked in the browser"},
    {"tests/site/cases/after_update.case", "day caption", "the robot of the site tier"},
    {"tests/site/cases/portable.case", "day caption", "the robot of the site tier"},
    {"tests/site/browser_check.py", "update question",
     "kx5's answer to a date the page refuses, checked beside the page"},
    {"tests/site/calendar_check.py", "day caption",
     "the calendars' days against the program's boxes, a Python check"},
    {"tests/editions/edition_run.cmake", "day caption", "a CMake script, no C++ header"},
    {"tests/editions/readme_next_year.sh", "day caption", "a shell script, no C++ header"},
    {"tests/editions/edge_editions.sh", "day caption", "a shell script, no C++ header"},
    {"tests/linux/debian_package_test.sh", "day caption", "a shell script, no C++ header"},
    {"tests/linux/apt_repository_test.sh", "day caption", "a shell script, no C++ header"},
    {"tests/linux/install_tree_test.sh", "day caption", "a shell script, no C++ header"},
    {"site/tavra.htm", "day caption", "the picture's description names its boxes"},
    {"man/kx.cs.1.in", "failure report", "the manual page describes the failure's box"},
    {"man/kx.en.1.in", "failure report", "the manual page describes the failure's box"},
    {"tests/date_reader_test.cc", "weekday name", "input: a weekday's name is not its code"},
    {"tests/judged_texts.h", "weekday name", "input: Czech words whose encoding is judged"},
    {"tests/console/console_linux_text_test.cc", "weekday name", "input: a Czech word converted"},
    {"tests/console/console_terminal_test.cc", "weekday name", "input: a caption laid out"},
    {"tests/console/console_terminal_test.cc", "invalid parameter", "input: a text laid out"},
};

// The folders searched, and what in them is data, not text.
const char* const kFolders[] = {"src", "tests", "bench", "man", "site"};
bool IsData(const fs::path& relative) {
  const std::string path = relative.generic_string();
  for (const char* data : {"tests/fuzz/corpus/", "tests/fuzz/regressions/"}) {
    if (path.rfind(data, 0) == 0) return true;
  }
  const std::string extension = relative.extension().string();
  return extension == ".png" || extension == ".ico" || extension == ".dat";
}

bool IsValidUtf8(std::string_view text) {
  while (!text.empty()) {
    const Utf8Sequence sequence = ReadUtf8Sequence(text);
    if (!sequence.WellFormed) return false;
    text.remove_prefix(sequence.Length);
  }
  return true;
}

// A groff character escape \('x: the letter with an acute accent.
std::string Acute(char letter) {
  static const std::map<char, std::string> kLetters = {
      {'a', "á"}, {'e', "é"}, {'i', "í"}, {'o', "ó"}, {'u', "ú"}, {'y', "ý"},
      {'A', "Á"}, {'E', "É"}, {'I', "Í"}, {'O', "Ó"}, {'U', "Ú"}, {'Y', "Ý"}};
  auto found = kLetters.find(letter);
  return found != kLetters.end() ? found->second : std::string(1, letter);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The file's text as a reader sees the texts in it, in UTF-8.
std::string ReadableText(const std::string& bytes) {
  std::string text = bytes;
  if (!IsValidUtf8(text)) text = Cp1250ToUtf8(text);
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Two string literals in a row, as long texts are split: one text.
    if (c == '"' && !out.empty() && out.back() != '\\') {
      size_t next = text.find_first_not_of(" \t\r\n", i + 1);
      if (next != std::string::npos && next > i + 1 && text[next] == '"' &&
          text.find('\n', i + 1) < next) {
        i = next;
        continue;
      }
    }
    if (c != '\\' || i + 1 >= text.size()) {
      out += c;
      continue;
    }
    const char e = text[i + 1];
    if (e == 'x' && i + 3 < text.size() && HexDigit(text[i + 2]) >= 0 &&
        HexDigit(text[i + 3]) >= 0) {
      out += Cp1250ToUtf8(
          std::string(1, static_cast<char>(HexDigit(text[i + 2]) * 16 + HexDigit(text[i + 3]))));
      i += 3;
    } else if (e == ' ' || e == 's') {  // groff's and the case files' blank
      out += ' ';
      i += 1;
    } else if (e == '(' && i + 3 < text.size() && text[i + 2] == '\'') {
      out += Acute(text[i + 3]);
      i += 3;
    } else {
      out += c;
    }
  }
  return out;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every text file of the searched folders, by its path in the project, as
// a reader sees it.
std::map<std::string, std::string> SearchedFiles() {
  std::map<std::string, std::string> files;
  for (const char* folder : kFolders) {
    for (const auto& entry : fs::recursive_directory_iterator(kProject / folder)) {
      if (!entry.is_regular_file()) continue;
      const fs::path relative = fs::relative(entry.path(), kProject);
      if (IsData(relative)) continue;
      const std::string bytes = ReadFile(entry.path());
      if (bytes.find('\0') != std::string::npos) continue;  // a binary file
      files[relative.generic_string()] = ReadableText(bytes);
    }
  }
  return files;
}

bool IsDefinition(const std::string& name, const std::string& path) {
  if (path == "tests/expected_texts.h") return true;
  auto [from, to] = kDefinitions.equal_range(name);
  return std::any_of(from, to, [&](const auto& entry) { return entry.second == path; });
}

bool IsDeliberateCopy(const std::string& name, const std::string& path) {
  return std::any_of(std::begin(kDeliberateCopies), std::end(kDeliberateCopies),
                     [&](const Copy& copy) { return copy.Name == name && copy.Path == path; });
}

TEST(ShownTextsTest, NoTextTheProgramShowsIsCopiedOutsideItsDefinitions) {
  const std::map<std::string, std::string> files = SearchedFiles();
  ASSERT_GT(files.count("src/reminder_diary.cc"), 0u);
  for (const ShownText& text : ShownTexts()) {
    for (const auto& [path, content] : files) {
      if (content.find(text.Text) == std::string::npos) continue;
      if (IsDefinition(text.Name, path) || IsDeliberateCopy(text.Name, path)) continue;
      ADD_FAILURE() << path << " spells out the " << text.Name << " \"" << text.Text
                    << "\": take it from tests/expected_texts.h (or list it here as a deliberate "
                       "copy)";
    }
  }
}

// Each text is where the program defines it, so the search above looks for
// the right words; and each deliberate copy still holds the text as it is.
TEST(ShownTextsTest, TheDefinitionsAndTheDeliberateCopiesHoldTheTextsAsTheyAre) {
  const std::map<std::string, std::string> files = SearchedFiles();
  const std::vector<ShownText> texts = ShownTexts();
  for (const ShownText& text : texts) {
    auto [from, to] = kDefinitions.equal_range(text.Name);
    ASSERT_NE(from, to) << text.Name;
    for (auto definition = from; definition != to; ++definition) {
      EXPECT_NE(files.at(definition->second).find(text.Text), std::string::npos)
          << definition->second << " does not define the " << text.Name << " \"" << text.Text
          << "\"";
    }
  }
  for (const Copy& copy : kDeliberateCopies) {
    auto file = files.find(copy.Path);
    ASSERT_NE(file, files.end()) << copy.Path;
    bool holds = false;
    for (const ShownText& text : texts) {
      holds =
          holds || (text.Name == copy.Name && file->second.find(text.Text) != std::string::npos);
    }
    EXPECT_TRUE(holds) << copy.Path << " no longer holds the " << copy.Name << " as it is now ("
                       << copy.Why << "): bring it up to date";
  }
}

}  // namespace
