#include "text_rules.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "text_encoding.h"

namespace watchwords {
namespace {

// The book names as the texts spell them; kept in UTF-8 here for the reader
// and converted once to the file's Windows-1250.
constexpr std::string_view kOldTestamentBooks[] = {
    "1.Mojžíšova",
    "2.Mojžíšova",
    "3.Mojžíšova",
    "4.Mojžíšova",
    "5.Mojžíšova",
    "Jozue",
    "Soudců",
    "Rút",
    "1.Samuelova",
    "2.Samuelova",
    "1.Královská",
    "2.Královská",
    "1.Paralipomenon",
    "2.Paralipomenon",
    "Ezdráš",
    "Nehemiáš",
    "Ester",
    "Job",
    "Žalm",
    "Přísloví",
    "Kazatel",
    "Píseň",
    "Izaiáš",
    "Jeremiáš",
    "Pláč",
    "Ezechiel",
    "Daniel",
    "Ozeáš",
    "Joel",
    "Ámos",
    "Abdiáš",
    "Jonáš",
    "Micheáš",
    "Nahum",
    "Abakuk",
    "Sofoniáš",
    "Aggeus",
    "Zachariáš",
    "Malachiáš",
};

constexpr std::string_view kNewTestamentBooks[] = {
    "Matouš",         "Marek",          "Lukáš",       "Jan",         "Skutky",      "Římanům",
    "1.Korintským",   "2.Korintským",   "Galatským",   "Efezským",    "Filipenským", "Koloským",
    "1.Tesalonickým", "2.Tesalonickým", "1.Timoteovi", "2.Timoteovi", "Titovi",      "Filemonovi",
    "Židům",          "Jakubův",        "1.Petrův",    "2.Petrův",    "1.Janův",     "2.Janův",
    "3.Janův",        "Judův",          "Zjevení",
};

// Letters with diacritics a Czech text needs, beside plain ASCII.
constexpr std::string_view kCzechLetters = "áčďéěíňóřšťúůýžÁČĎÉĚÍŇÓŘŠŤÚŮÝŽ";

std::string ToCp1250(std::string_view utf8) {
  std::string bytes;
  if (!Utf8ToCp1250(utf8, &bytes, nullptr)) std::abort();  // the tables above are all Czech
  return bytes;
}

template <size_t N>
std::vector<std::string> ConvertAll(const std::string_view (&names)[N]) {
  std::vector<std::string> converted;
  for (std::string_view name : names) converted.push_back(ToCp1250(name));
  return converted;
}

const std::vector<std::string>& Books(Testament testament) {
  static const std::vector<std::string> oldBooks = ConvertAll(kOldTestamentBooks);
  static const std::vector<std::string> newBooks = ConvertAll(kNewTestamentBooks);
  return testament == Testament::kOld ? oldBooks : newBooks;
}

const std::array<bool, 256>& AllowedBytes() {
  static const std::array<bool, 256> allowed = [] {
    std::array<bool, 256> table{};
    for (size_t b = 0x20; b <= 0x7E; ++b) table[b] = b != '"';
    for (char c : ToCp1250(kCzechLetters)) table[static_cast<uint8_t>(c)] = true;
    for (char c : {kOpeningQuote, kClosingQuote, kNoBreakSpace, '\xB4'}) {
      table[static_cast<uint8_t>(c)] = true;
    }
    return table;
  }();
  return allowed;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string Hex(uint8_t byte) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "0x%02X", byte);
  return buffer;
}

std::string At(size_t index) { return " at character " + std::to_string(index + 1); }

Testament Other(Testament testament) {
  return testament == Testament::kOld ? Testament::kNew : Testament::kOld;
}

std::string TestamentName(Testament testament) {
  return testament == Testament::kOld ? "an Old Testament" : "a New Testament";
}

// Reads the reference between the parentheses, adding a warning for what is
// wrong with it to `findings`; gives the passage when the reference is good.
class ReferenceReader {
 public:
  ReferenceReader(std::string_view reference, Testament testament, std::vector<Finding>& findings)
      : ref_(reference), testament_(testament), findings_(findings) {}

  std::optional<std::string> Read() {
    bool good = true;
    std::string book;
    if (pos_ + 1 < ref_.size() && IsDigit(ref_[pos_]) && ref_[pos_ + 1] == '.') {
      book = ref_.substr(pos_, 2);
      pos_ += 2;
      if (Peek() == ' ') {
        Warn("the book number must be joined to the name without a blank, like 1.Mojžíšova");
        good = false;
        while (Peek() == ' ') ++pos_;
      }
    }
    const size_t nameStart = pos_;
    while (pos_ < ref_.size() && ref_[pos_] != ' ' && ref_[pos_] != kNoBreakSpace &&
           ref_[pos_] != ',' && !IsDigit(ref_[pos_])) {
      ++pos_;
    }
    if (pos_ == nameStart) {
      Warn("it does not start with a book name");
      return std::nullopt;
    }
    book += ref_.substr(nameStart, pos_ - nameStart);
    if (IsBookOf(book, Other(testament_))) {
      Warn("an " + std::string(TestamentTag(testament_)) + " text needs " +
           TestamentName(testament_) + " book, and " + Cp1250ToUtf8(book) + " is " +
           TestamentName(Other(testament_)) + " book");
      good = false;
    } else if (!IsBookOf(book, testament_)) {
      Warn("unknown book \"" + Cp1250ToUtf8(book) + "\"");
      good = false;
    }

    if (Peek() == kNoBreakSpace) {
      ++pos_;
    } else if (Peek() == ' ') {
      Warn(
          "an ordinary blank stands between the book name and the chapter; it must be a "
          "no-break space (U+00A0)");
      good = false;
      while (Peek() == ' ') ++pos_;
    } else if (IsDigit(Peek())) {
      Warn("a no-break space (U+00A0) must stand between the book name and the chapter");
      good = false;
    } else {
      Warn("the book name must be followed by a no-break space and the chapter number");
      return std::nullopt;
    }

    const size_t chapterStart = pos_;
    if (!ReadNumber("chapter")) {
      if (pos_ == chapterStart) {
        Warn("there is no chapter number after the book name");
        return std::nullopt;
      }
      good = false;
    }
    const size_t chapterEnd = pos_;
    if (Peek() != ',') {
      Warn("a comma must follow the chapter number");
      return std::nullopt;
    }
    ++pos_;

    const size_t versesStart = pos_;
    if (!ReadVerses()) return std::nullopt;
    const std::string_view verses = ref_.substr(versesStart, pos_ - versesStart);

    if (pos_ < ref_.size()) {
      if (ref_[pos_] == kNoBreakSpace) {
        const std::string_view mark = ref_.substr(pos_ + 1);
        bool letters = !mark.empty() && mark.size() <= 3;
        for (char c : mark) letters = letters && IsAsciiLetter(c);
        if (!letters) {
          Warn("the mark after the verses must be 1 to 3 letters, not \"" + Cp1250ToUtf8(mark) +
               "\"");
          good = false;
        }
      } else {
        Warn("unexpected \"" + Cp1250ToUtf8(ref_.substr(pos_)) + "\" after the verses \"" +
             Cp1250ToUtf8(verses) +
             "\"; verses have no blanks, and a mark follows them after a no-break space");
        good = false;
      }
    }
    if (!good) return std::nullopt;
    std::string passage = book;
    passage += kNoBreakSpace;
    passage += ref_.substr(chapterStart, chapterEnd - chapterStart);
    passage += ',';
    passage += verses;
    return passage;
  }

 private:
  char Peek() const { return pos_ < ref_.size() ? ref_[pos_] : '\0'; }

  void Warn(const std::string& what) {
    std::string message = "reference (";
    message += Cp1250ToUtf8(ref_);
    message += "): ";
    message += what;
    findings_.push_back(Warning(std::move(message)));
  }

  // A chapter or verse number: digits without a leading zero, at least 1.
  // False (with the warning added) for a number that breaks that, and false
  // without one when no digit is there at all.
  bool ReadNumber(const char* what, unsigned long* value = nullptr) {
    const size_t start = pos_;
    while (IsDigit(Peek())) ++pos_;
    if (pos_ == start) return false;
    const std::string digits(ref_.substr(start, pos_ - start));
    if (digits[0] == '0') {
      Warn(std::string("the ") + what + " number " + digits +
           (digits.find_first_not_of('0') == std::string::npos ? " must be at least 1"
                                                               : " has a leading zero"));
      return false;
    }
    if (value != nullptr) *value = digits.size() > 9 ? 999999999ul : std::stoul(digits);
    return true;
  }

  // One item or several joined by ".": a verse, or a range of two verses
  // joined by "-", each verse number with an optional trailing "b".
  bool ReadVerses() {
    const size_t start = pos_;
    bool good = true;
    while (true) {
      unsigned long first = 0;
      const size_t itemStart = pos_;
      if (!ReadNumber("verse", &first)) {
        if (pos_ == itemStart) return Malformed(start);
        good = false;
      }
      if (Peek() == 'b') ++pos_;
      if (Peek() == '-') {
        ++pos_;
        unsigned long second = 0;
        const size_t secondStart = pos_;
        if (!ReadNumber("verse", &second)) {
          if (pos_ == secondStart) return Malformed(start);
          good = false;
        } else if (good && second <= first) {
          Warn("the verse range " + std::string(ref_.substr(itemStart, pos_ - itemStart)) +
               " must end on a later verse than it starts");
          good = false;
        }
        if (Peek() == 'b') ++pos_;
      }
      if (Peek() != '.') break;
      ++pos_;
    }
    return good;
  }

  bool Malformed(size_t versesStart) {
    size_t end = ref_.find(kNoBreakSpace, versesStart);
    if (end == std::string_view::npos) end = ref_.size();
    Warn("the verses \"" + Cp1250ToUtf8(ref_.substr(versesStart, end - versesStart)) +
         "\" are not like 16, 16b or 16-18, several joined by \".\" without blanks");
    return false;
  }

  std::string_view ref_;
  Testament testament_;
  std::vector<Finding>& findings_;
  size_t pos_ = 0;
};

// A byte below 0x20 would break the text's one line in the box and is an
// error of the layout; every other byte is the program's to show, so a byte
// outside the conventions' set is only a warning.
void CheckCharacters(std::string_view text, std::vector<Finding>& findings) {
  const auto& allowed = AllowedBytes();
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<uint8_t>(text[i]);
    if (allowed[byte]) continue;
    if (byte < 0x20) {
      findings.push_back(Error("control character " + Hex(byte) + At(i) +
                               "; a text is one line without bytes below 0x20"));
    } else if (byte == 0x7F) {
      findings.push_back(Warning("control character " + Hex(byte) + At(i)));
    } else if (byte == '"') {
      findings.push_back(Warning("straight double quote" + At(i) + "; quotations use „ and “"));
    } else {
      const std::string shown = Cp1250ToUtf8(text.substr(i, 1));
      if (shown == "\xEF\xBF\xBD") {
        findings.push_back(Warning("byte " + Hex(byte) + At(i) + " is no Windows-1250 character"));
      } else {
        findings.push_back(
            Warning("character \"" + shown + "\"" + At(i) + " is not one the texts use"));
      }
    }
  }
}

void CheckBlanks(std::string_view text, std::vector<Finding>& findings) {
  if (!text.empty() && text[0] == ' ') findings.push_back(Warning("starts with a blank"));
  for (size_t i = 1; i < text.size(); ++i) {
    if (text[i] == ' ' && text[i - 1] == ' ' && (i < 2 || text[i - 2] != ' ')) {
      findings.push_back(Warning("two blanks in a row" + At(i - 1)));
    }
  }
}

void CheckQuotes(std::string_view text, std::vector<Finding>& findings) {
  // Where the open quotation starts, npos for none. (A std::optional here
  // draws a false "may be used uninitialized" from GCC 12 at -Os.)
  constexpr size_t kNone = std::string_view::npos;
  size_t open = kNone;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == kOpeningQuote) {
      if (open != kNone) {
        findings.push_back(Warning("„" + At(i) + " opens a quotation while the one opened" +
                                   At(open) + " is still open"));
      }
      open = i;
    } else if (text[i] == kClosingQuote) {
      if (open == kNone) findings.push_back(Warning("“" + At(i) + " closes no quotation"));
      open = kNone;
    }
  }
  if (open != kNone) {
    findings.push_back(Warning("the quotation opened" + At(open) + " is never closed with “"));
  }
}

}  // namespace

bool IsBookOf(std::string_view book, Testament testament) {
  for (const std::string& name : Books(testament)) {
    if (name == book) return true;
  }
  return false;
}

std::string PassageForMessage(std::string_view passage) {
  std::string shown(passage);
  for (char& c : shown) {
    if (c == kNoBreakSpace) c = ' ';
  }
  return Cp1250ToUtf8(shown);
}

TextReport CheckText(std::string_view text, Testament testament) {
  TextReport report;
  std::vector<Finding>& findings = report.findings;
  if (text.size() < kMinTextLength) {
    findings.push_back(Warning("short: " + std::to_string(text.size()) +
                               " characters, and the texts have at least " +
                               std::to_string(kMinTextLength)));
  } else if (text.size() > kMaxTextLength) {
    findings.push_back(Warning("long: " + std::to_string(text.size()) +
                               " characters, and the texts have at most " +
                               std::to_string(kMaxTextLength)));
  }
  CheckCharacters(text, findings);
  CheckBlanks(text, findings);

  // The NZ text may open with "[Who speaks:] ".
  size_t passageStart = 0;
  size_t bracketsFrom = 0;
  if (!text.empty() && text[0] == '[') {
    if (testament == Testament::kOld) {
      findings.push_back(Warning("only the NZ text may open with a lead-in in square brackets"));
    }
    const size_t close = text.find(']');
    if (close == std::string_view::npos) {
      findings.push_back(Warning("the lead-in's \"[\" is never closed by \"]\""));
      bracketsFrom = 1;
    } else {
      const std::string_view lead = text.substr(1, close - 1);
      if (lead.size() < 2 || lead.back() != ':' || lead.front() == ' ' ||
          lead[lead.size() - 2] == ' ') {
        findings.push_back(
            Warning("the lead-in must name who speaks and end with a colon, like [Ježíš řekl:]"));
      }
      if (close + 1 >= text.size() || text[close + 1] != ' ') {
        findings.push_back(Warning("the lead-in must be followed by one blank and the passage"));
      }
      passageStart = close + 1;
      bracketsFrom = close + 1;
    }
  }
  for (size_t i = bracketsFrom; i < text.size(); ++i) {
    if (text[i] == '[' || text[i] == ']') {
      findings.push_back(Warning("square bracket" + At(i) +
                                 "; brackets only enclose the lead-in at the start of an NZ text"));
    }
  }

  // The reference: " (" ... ")" at the very end.
  std::optional<size_t> open;
  if (text.empty() || text.back() != ')') {
    findings.push_back(
        Warning(!text.empty() && text.back() == ' '
                    ? "ends with a blank; the last character must be the \")\" of the reference"
                    : "does not end with a reference in parentheses, like (Jan 3,16)"));
  } else if (const size_t found = text.rfind('('); found == std::string_view::npos) {
    findings.push_back(Warning("does not end with a reference in parentheses, like (Jan 3,16)"));
  } else {
    open = found;
    if (found == 0 || text[found - 1] != ' ') {
      findings.push_back(Warning("a blank must stand before the \"(\" of the reference"));
    }
    report.passage =
        ReferenceReader(text.substr(found + 1, text.size() - found - 2), testament, findings)
            .Read();
  }

  if (open) {
    const std::string_view body = text.substr(0, *open);
    for (size_t i = 0; i < body.size(); ++i) {
      if (IsDigit(body[i]) && (i == 0 || !IsDigit(body[i - 1]))) {
        size_t end = i;
        while (end < body.size() && IsDigit(body[end])) ++end;
        findings.push_back(Warning("number " + std::string(body.substr(i, end - i)) + At(i) +
                                   " outside the reference; digits belong only to the reference"));
      } else if (body[i] == kNoBreakSpace) {
        findings.push_back(Warning("no-break space" + At(i) + " outside the reference"));
      }
    }
    if (body.find_first_not_of(' ', passageStart) == std::string_view::npos) {
      findings.push_back(Warning("there is no passage before the reference"));
    }
  }
  CheckQuotes(text, findings);
  return report;
}

}  // namespace watchwords
