/*
 * Converts between the strings of a data file and a listing that an editor can read and mend: a
 * block per day with a date line and two tagged text lines, blocks parted by blank lines.
 * DumpListing walks the day slots and turns what is wrong or cannot be shown exactly into
 * warnings. BuildFromListing lets ListingReader take the listing line by line into texts and
 * faults, adds the findings of CheckTexts, sorts them all by line and packs the strings only when
 * there is no error. Both directions rest on one numbering: string 2 * slot is a day's old text, 2
 * * slot + 1 its new one.
 */
#include "listing.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <utility>

#include "calendar.h"
#include "findings.h"
#include "text_encoding.h"
#include "watchword_file.h"

namespace watchwords {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The bytes that Printable shows with a caret. 0x80 to 0x9F are left out because in Windows-1250
// most of them are printable characters, not controls.
bool IsControl(uint8_t byte) { return byte < 0x20 || byte == 0x7F; }

// A text as the listing holds it: on a terminal, as the messages show text.
std::string ListingText(std::string_view text, ControlCharacters controls) {
  // Converted first, since Printable expects UTF-8 and would show the raw bytes above 0x7F as \x
  // codes.
  std::string utf8 = Cp1250ToUtf8(text);
  return controls == ControlCharacters::kKept ? utf8 : Printable(utf8);
}

// Tells the editor what in a text a terminal would act on rather than show,
// and where the listing cannot show a text exactly as the file holds it, so
// that a mended listing does not bring back a changed text unnoticed. A few
// places are named each time, however many there are.
void WarnAboutListingLoss(const std::string& label, std::string_view text,
                          std::vector<Finding>& warnings) {
  // Applies to control characters and undefined bytes separately; counting goes on past it, so
  // that the rest can be given as a number.
  constexpr size_t kNamed = 5;
  std::string controls;
  size_t controlCount = 0;
  bool lineBreak = false;
  size_t undefinedCount = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<uint8_t>(text[i]);
    char what[64];
    if (IsControl(byte)) {
      // Noted before the limit is tested, so a line break counts even when it is the eighth
      // control character and is not named.
      lineBreak = lineBreak || byte == '\n' || byte == '\r';
      if (++controlCount <= kNamed) {
        // A tab as the fifth byte gives "0x09 (^I) at character 5", as 0x09 ^ 0x40 is the letter
        // I. One byte is one character in Windows-1250, so i + 1 is the character's number.
        std::snprintf(what, sizeof what, "%s0x%02X (^%c) at character %zu",
                      controlCount == 1 ? "" : ", ", byte, static_cast<char>(byte ^ 0x40), i + 1);
        controls += what;
      }
    } else if (Cp1250Character(byte) == 0xFFFD) {
      // Undefined bytes get a warning each, up to the limit, while the control characters are
      // gathered into a single message after the loop.
      if (++undefinedCount <= kNamed) {
        std::snprintf(what, sizeof what, "character %zu is the byte 0x%02X", i + 1, byte);
        warnings.push_back(
            {Severity::kWarning, label,
             std::string(what) + ", which is no Windows-1250 character; the listing shows U+FFFD"});
      }
    }
  }
  // With eight undefined bytes, five have their own warnings and this one speaks of 3 more.
  if (undefinedCount > kNamed) {
    warnings.push_back({Severity::kWarning, label,
                        std::to_string(undefinedCount - kNamed) +
                            " more bytes that are no Windows-1250 character"});
  }
  if (controlCount > 0) {
    std::string message = controlCount == 1 ? "control character " : "control characters ";
    message += controls;
    if (controlCount > kNamed) {
      message += " and " + std::to_string(controlCount - kNamed) + " more";
    }
    if (lineBreak) message += "; a line break splits the text's line in a listing file";
    warnings.push_back({Severity::kWarning, label, std::move(message)});
  }
}

// Shortens a line for a message to at most 40 bytes and "..."; the quotation marks come from the
// caller.
std::string Unquoted(std::string_view line) {
  constexpr size_t kShown = 40;
  if (line.size() <= kShown) return std::string(line);
  // line[cut] is the first byte dropped. If it continues a character, the cut moves back to that
  // character's start: a two-byte character at bytes 39 and 40 is left out whole, with cut at 39.
  size_t cut = kShown;
  while (cut > 0 && (static_cast<uint8_t>(line[cut]) & 0xC0) == 0x80) --cut;
  return std::string(line.substr(0, cut)) + "...";
}

// Seven slots give five dates and "and 2 more days", which keeps the message short even when a
// whole year is missing.
std::string DescribeDays(const std::vector<size_t>& slots) {
  constexpr size_t kNamed = 5;
  std::string text;
  for (size_t i = 0; i < slots.size() && i < kNamed; ++i) {
    if (i > 0) text += ", ";
    text += DateLabel(slots[i]);
  }
  if (slots.size() > kNamed) {
    text += " and " + std::to_string(slots.size() - kNamed) + " more days";
  }
  return text;
}

// A date line "D.M.": no leading zeros, a day slot 1..31 of a month 1..12.
// Gives the slot, or a reason in *why when the line is no date line.
std::optional<size_t> ParseDate(std::string_view line, std::string* why) {
  // Day first, then month; the loop below reads each as digits followed by a dot.
  int numbers[2] = {0, 0};
  size_t pos = 0;
  for (int& number : numbers) {
    const size_t start = pos;
    // Reads up to three digits so that a number too long is noticed by its length, while the value
    // stays below 1000 and cannot overflow.
    while (pos < line.size() && pos - start < 3 && line[pos] >= '0' && line[pos] <= '9') {
      number = number * 10 + (line[pos] - '0');
      ++pos;
    }
    if (pos == start || pos - start > 2 || pos >= line.size() || line[pos] != '.') {
      *why = "expected a date line like 1.1.";
      return std::nullopt;
    }
    // "01.5." is told about its zero here. "0.5." has the value 0, passes, and is refused below as
    // no date.
    if (line[start] == '0' && number != 0) {
      *why = "write the date without leading zeros, like 1.1.";
      return std::nullopt;
    }
    ++pos;
  }
  // Something follows the second dot, as in "1.1.2005".
  if (pos != line.size()) {
    *why = "expected a date line like 1.1.";
    return std::nullopt;
  }
  // Only the ranges are checked, not the length of the month; whether the day exists in the year
  // is for StartBlock to decide.
  if (numbers[0] == 0 || numbers[1] == 0 || numbers[0] > static_cast<int>(kSlotsPerMonth) ||
      numbers[1] > static_cast<int>(kMonths)) {
    *why = "there is no such date";
    return std::nullopt;
  }
  return SlotOf(numbers[0], numbers[1]);
}

// The character at utf8[pos], or nothing when the bytes there are no UTF-8.
std::optional<char32_t> DecodeUtf8At(std::string_view utf8, size_t pos) {
  const Utf8Sequence sequence = ReadUtf8Sequence(utf8.substr(pos));
  if (!sequence.WellFormed) return std::nullopt;
  return sequence.Value;
}

// Counts from 1 and skips UTF-8 continuation bytes, so the column matches what an editor shows. In
// "aéb" the b is at byte offset 3 but in column 3, as é takes two bytes.
size_t CharacterColumn(std::string_view line, size_t byteOffset) {
  size_t column = 1;
  for (size_t i = 0; i < byteOffset; ++i) {
    if ((static_cast<uint8_t>(line[i]) & 0xC0) != 0x80) ++column;
  }
  return column;
}

bool IsBlankLine(std::string_view line) {
  return line.find_first_not_of(" \t") == std::string_view::npos;
}

// Meant for date lines. Text lines are passed on untrimmed, because spaces at their end belong to
// the text.
std::string_view TrimEnd(std::string_view line) {
  const size_t end = line.find_last_not_of(" \t");
  return end == std::string_view::npos ? std::string_view() : line.substr(0, end + 1);
}

// Reads a listing in one pass and goes on after a fault, so that an editor sees many mistakes at
// once. Read is to be called once, before the accessors, as the state and the seen days are not
// reset.
class ListingReader {
 public:
  explicit ListingReader(int year) : year_(year), texts_(kStrings), lines_(kStrings, 0) {}

  void Read(std::string_view listing) {
    // A mark left in place would become part of the first line, which would then be neither a date
    // nor a comment.
    if (listing.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
      listing.remove_prefix(kByteOrderMark.size());
    }
    size_t number = 0;
    size_t pos = 0;
    while (pos < listing.size()) {
      size_t end = listing.find('\n', pos);
      if (end == std::string_view::npos) end = listing.size();
      std::string_view line = listing.substr(pos, end - pos);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      pos = end + 1;
      // Counts comment lines too, so that the numbers in messages agree with the editor's.
      ++number;
      // Skipped in any state: a comment inside a block neither ends it nor stands for the blank
      // line after it. DumpListing relies on this for strings that have no place in the year.
      if (!line.empty() && line[0] == '#') continue;
      Take(number, line);
    }
    Finish(number == 0 ? 1 : number);
  }

  // Not const, so that BuildFromListing can move the texts and messages out instead of copying
  // them.
  std::vector<std::optional<std::string>>& texts() { return texts_; }
  const std::vector<size_t>& lines() const { return lines_; }
  std::vector<std::pair<size_t, std::string>>& faults() { return faults_; }

 private:
  // Each state names what was read last and so what must come next. kSkipBlock drops lines up to
  // the next blank one, so that one bad line does not bring a fault for each line after it.
  enum class State { kBetweenBlocks, kAfterDate, kAfterOld, kAfterNew, kSkipBlock };

  void Fault(size_t line, std::string message) { faults_.emplace_back(line, std::move(message)); }

  void Take(size_t number, std::string_view line) {
    switch (state_) {
      case State::kBetweenBlocks:
        if (!IsBlankLine(line)) StartBlock(number, TrimEnd(line));
        return;
      case State::kSkipBlock:
        if (IsBlankLine(line)) state_ = State::kBetweenBlocks;
        return;
      case State::kAfterDate:
      case State::kAfterOld: {
        const Testament testament = state_ == State::kAfterDate ? Testament::kOld : Testament::kNew;
        const std::string tag = TestamentTag(testament);
        if (IsBlankLine(line)) {
          Fault(number, "the block of " + DateLabel(slot_) + " ends before its " + tag + " line");
          state_ = State::kBetweenBlocks;
        } else if (line == tag || line.substr(0, 3) == tag + " ") {
          // A bare tag is an empty text. The state moves on even when TakeText finds a fault, so
          // the block's next line is still judged on its own.
          TakeText(number, line, testament);
          state_ = testament == Testament::kOld ? State::kAfterOld : State::kAfterNew;
        } else {
          Fault(number, "expected the " + tag + " line of " + DateLabel(slot_) + ", starting \"" +
                            tag + " \", not \"" + Unquoted(line) + "\"");
          state_ = State::kSkipBlock;
        }
        return;
      }
      case State::kAfterNew:
        if (IsBlankLine(line)) {
          state_ = State::kBetweenBlocks;
        } else {
          Fault(number, "expected a blank line after the block of " + DateLabel(slot_) +
                            ", not \"" + Unquoted(line) + "\"");
          state_ = State::kSkipBlock;
        }
        return;
    }
  }

  void StartBlock(size_t number, std::string_view line) {
    std::string why;
    const std::optional<size_t> slot = ParseDate(line, &why);
    if (!slot) {
      Fault(number, why + ", not \"" + Unquoted(line) + "\"");
      state_ = State::kSkipBlock;
      return;
    }
    // Set even for a date that is refused below: the block's lines are still checked and named by
    // their day, while keep_ being false drops their texts.
    slot_ = *slot;
    state_ = State::kAfterDate;
    keep_ = false;
    if (!SlotIsRealDay(slot_, year_)) {
      Fault(number, DateLabel(slot_) + " does not exist in " + std::to_string(year_));
    } else if (seenDate_[slot_] != 0) {
      Fault(number, DateLabel(slot_) + " is listed twice; its first block starts at line " +
                        std::to_string(seenDate_[slot_]));
    } else if (lastSlot_ && slot_ < *lastSlot_) {
      // The texts are kept, so the day is not called missing at the end, and lastSlot_ does not
      // move back. For 1.1., 3.1., 2.1. there are two faults: no block for 2.1. before 3.1., and
      // 2.1. coming after 3.1.
      Fault(number, DateLabel(slot_) + " comes after " + DateLabel(*lastSlot_) +
                        "; the blocks must be in date order");
      keep_ = true;
    } else {
      std::vector<size_t> missing;
      // Looks at the slots between the last block in order and this one, passing over dates that
      // the year does not have.
      for (size_t s = lastSlot_ ? *lastSlot_ + 1 : 0; s < slot_; ++s) {
        if (SlotIsRealDay(s, year_) && seenDate_[s] == 0) missing.push_back(s);
      }
      if (!missing.empty()) {
        Fault(number, "no block for " + DescribeDays(missing) + " before " + DateLabel(slot_));
      }
      lastSlot_ = slot_;
      keep_ = true;
    }
    if (keep_) seenDate_[slot_] = number;
  }

  void TakeText(size_t number, std::string_view line, Testament testament) {
    // The tag takes two bytes and a space the third. A line of just the tag has no third byte, so
    // its payload starts at 2 and is empty.
    const size_t payloadStart = line.size() > 2 ? 3 : 2;
    const std::string_view payload = line.substr(payloadStart);
    std::string bytes;
    size_t bad = 0;
    // Converted before keep_ is looked at, so a bad character is reported even in a block whose
    // texts are dropped.
    if (!Utf8ToCp1250(payload, &bytes, &bad)) {
      // `bad` counts from the payload's start; payloadStart is added to give the column in the
      // whole line.
      const size_t column = CharacterColumn(line, payloadStart + bad);
      std::string what;
      if (const std::optional<char32_t> c = DecodeUtf8At(payload, bad)) {
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(*c));
        size_t length = 1;
        // Takes in the character's continuation bytes, so that the message quotes it whole.
        while (bad + length < payload.size() &&
               (static_cast<uint8_t>(payload[bad + length]) & 0xC0) == 0x80) {
          ++length;
        }
        what = "the character \"" + std::string(payload.substr(bad, length)) + "\" (" + code +
               ") has no Windows-1250 form";
        // DumpListing writes U+FFFD for a byte that Windows-1250 does not define, so a dumped
        // listing can hold it without the editor having typed it.
        if (*c == 0xFFFD) what += "; it stands for a byte of the file that is no character";
      } else {
        what = "malformed UTF-8";
      }
      Fault(number, "column " + std::to_string(column) + ": " + what);
      return;
    }
    if (!keep_) return;
    // For slot 4 the old text goes to 8 and the new one to 9.
    const size_t index = 2 * slot_ + (testament == Testament::kOld ? 0 : 1);
    texts_[index] = std::move(bytes);
    lines_[index] = number;
  }

  // A block cut off after its date or old text is a fault, but the last block needs no blank line
  // after it. Days after lastSlot_ are reported here, earlier gaps having been told by StartBlock.
  void Finish(size_t lastLine) {
    if (state_ == State::kAfterDate || state_ == State::kAfterOld) {
      Fault(lastLine, "the listing ends inside the block of " + DateLabel(slot_));
    }
    std::vector<size_t> missing;
    for (size_t s = lastSlot_ ? *lastSlot_ + 1 : 0; s < kSlots; ++s) {
      if (SlotIsRealDay(s, year_) && seenDate_[s] == 0) missing.push_back(s);
    }
    if (!missing.empty()) {
      Fault(lastLine, "the listing ends without blocks for " + DescribeDays(missing));
    }
  }

  int year_;
  // One entry per string of the file; an entry without a value means that no text was accepted,
  // unlike an empty text.
  std::vector<std::optional<std::string>> texts_;
  std::vector<size_t> lines_;     // of each text, 0 for none
  size_t seenDate_[kSlots] = {};  // line of each day's accepted date line, 0 for none
  std::vector<std::pair<size_t, std::string>> faults_;
  State state_ = State::kBetweenBlocks;
  size_t slot_ = 0;
  bool keep_ = false;  // whether the current block's texts count
  // The latest day accepted in order, unset before the first; it only moves forward.
  std::optional<size_t> lastSlot_;
};

}  // namespace

DumpResult DumpListing(std::string_view data, int year, ControlCharacters controls) {
  DumpResult result;
  DatLayout layout = ReadLayout(data);
  for (Finding& fault : layout.faults) {
    // Dump shows a faulty file instead of refusing it, so the layout's errors are turned into
    // warnings.
    fault.severity = Severity::kWarning;
    result.warnings.push_back(std::move(fault));
  }
  std::string& out = result.listing;
  const std::vector<DatString>& placed = layout.placed;
  for (size_t slot = 0; slot < kSlots && 2 * slot < placed.size(); ++slot) {
    const std::string& oldText = placed[2 * slot].bytes;
    const std::string empty;
    // With an odd number of strings the last day has an old text only; its new text is then shown
    // as empty.
    const std::string& newText = 2 * slot + 1 < placed.size() ? placed[2 * slot + 1].bytes : empty;
    if (!SlotIsRealDay(slot, year)) {
      // Empty strings are what such a slot should hold, so it is passed over without a word. A
      // slot with text is listed, so that nothing is lost, and a build for the same year refuses
      // that block.
      if (oldText.empty() && newText.empty()) continue;
      result.warnings.push_back({Severity::kWarning, DateLabel(slot),
                                 "the slot holds text though the date does not exist in " +
                                     std::to_string(year) + "; it is listed as a block"});
    }
    if (!out.empty()) out += '\n';
    out += DateLabel(slot);
    out += '\n';
    for (size_t index : {2 * slot, 2 * slot + 1}) {
      const std::string& text = index % 2 == 0 ? oldText : newText;
      out += TestamentTag(TestamentOfString(index));
      // No space after the tag of an empty text; ListingReader takes the bare tag back as empty.
      if (!text.empty()) {
        out += ' ';
        out += ListingText(text, controls);
      }
      out += '\n';
      // Looks at the file's own bytes, not at the converted text, in which an undefined byte is
      // already U+FFFD.
      WarnAboutListingLoss(StringLabel(index), text, result.warnings);
    }
  }
  // Written as lines starting with "#", which ListingReader skips, so a build from this listing
  // leaves these strings out.
  if (!layout.beyond.empty()) {
    if (!out.empty()) out += '\n';
    out += "# What follows the ";
    out += std::to_string(kStrings);
    out += "th string of the file, which has no place in the year:\n";
    for (const DatString& piece : layout.beyond) {
      const std::string where = "offset " + std::to_string(piece.offset);
      out += "# ";
      out += where;
      out += ": ";
      out += piece.bytes.empty() ? "(an empty string)" : ListingText(piece.bytes, controls);
      if (!piece.terminated) out += " (without a NUL at the end)";
      out += '\n';
      WarnAboutListingLoss(where, piece.bytes, result.warnings);
    }
    const size_t count = layout.beyond.size();
    std::string message = std::to_string(count);
    message += count == 1 ? " string past the " : " strings past the ";
    message += std::to_string(kStrings);
    message += count == 1 ? "th is listed as a comment at the end"
                          : "th are listed as comments at the end";
    result.warnings.push_back({Severity::kWarning, "", std::move(message)});
  }
  return result;
}

BuildResult BuildFromListing(std::string_view listing, int year, std::string_view name) {
  ListingReader reader(year);
  reader.Read(listing);
  // What the listing itself gets wrong stops the build: it describes no file.
  std::vector<std::pair<size_t, Finding>> placed;
  for (auto& [line, message] : reader.faults())
    placed.emplace_back(line, Error(std::move(message)));
  // CheckTexts knows a text only by its index; lines() gives the line it came from, and the label
  // of the string goes into the message.
  for (TextFinding& text : CheckTexts(reader.texts(), year)) {
    text.finding.message = StringLabel(text.index) + ": " + text.finding.message;
    placed.emplace_back(reader.lines()[text.index], std::move(text.finding));
  }
  // Stable, so that findings of the same line keep their order, the reader's faults before those
  // about the text.
  std::stable_sort(placed.begin(), placed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });

  BuildResult result;
  bool errors = false;
  for (auto& [line, finding] : placed) {
    finding.where = std::string(name);
    finding.where += ':';
    finding.where += std::to_string(line);
    errors = errors || finding.severity == Severity::kError;
    result.findings.push_back(std::move(finding));
  }
  // Warnings do not keep the data back; whether they refuse the build is left to the caller, who
  // knows about --strict.
  if (!errors) {
    std::vector<std::string> strings;
    for (std::optional<std::string>& text : reader.texts()) {
      // A text without a value belongs here to a date that the year does not have, since a missing
      // day or line would have left an error. It is packed as an empty string, which keeps the
      // later strings in their places.
      strings.push_back(text ? std::move(*text) : std::string());
    }
    result.data = PackStrings(strings);
  }
  return result;
}

}  // namespace watchwords
