#include "watchword_file.h"

#include <map>

#include "calendar.h"
#include "text_rules.h"

namespace watchwords {

DatLayout ReadLayout(std::string_view data) {
  DatLayout layout;
  size_t pos = 0;
  while (pos < data.size()) {
    DatString piece;
    piece.offset = pos;
    const size_t nul = data.find('\0', pos);
    piece.terminated = nul != std::string_view::npos;
    const size_t end = piece.terminated ? nul : data.size();
    piece.bytes = std::string(data.substr(pos, end - pos));
    pos = piece.terminated ? end + 1 : end;
    (layout.placed.size() < kStrings ? layout.placed : layout.beyond).push_back(std::move(piece));
  }

  const std::string expected = std::to_string(kStrings);
  const auto fault = [&layout](size_t offset, std::string message) {
    layout.faults.push_back(
        {Severity::kError, "offset " + std::to_string(offset), std::move(message)});
  };
  if (!layout.placed.empty() && !layout.placed.back().terminated) {
    fault(layout.placed.back().offset,
          "the file ends inside string " + std::to_string(layout.placed.size()) + " (" +
              StringLabel(layout.placed.size() - 1) + "), before its NUL");
  }
  size_t complete = layout.placed.size();
  if (complete > 0 && !layout.placed.back().terminated) --complete;
  if (complete < kStrings) {
    fault(data.size(), "the file ends after " + std::to_string(complete) +
                           " complete strings; it must hold " + expected);
  }
  if (!layout.beyond.empty()) {
    const size_t start = layout.beyond.front().offset;
    const size_t extra = data.size() - start;
    std::string message = std::to_string(extra);
    message += extra == 1 ? " byte follows" : " bytes follow";
    message += " the " + expected + "th string; the file must end with that string's NUL";
    fault(start, std::move(message));
  }
  return layout;
}

std::string DescribeStringCount(size_t strings, bool allCounted) {
  std::string text = allCounted ? "holds " : "holds more than ";
  text += std::to_string(allCounted ? strings : kMostReadStrings);
  text += strings == 1 && allCounted ? " string" : " strings";
  text += ", and a watchwords file holds " + std::to_string(kStrings);
  return text;
}

std::vector<TextFinding> CheckTexts(const std::vector<std::optional<std::string>>& texts,
                                    int year) {
  std::vector<TextFinding> found;
  std::map<std::string, size_t> firstWithText;
  std::map<std::string, size_t> firstWithPassage;
  const std::string yearText = std::to_string(year);
  for (size_t index = 0; index < texts.size() && index < kStrings; ++index) {
    if (!texts[index]) continue;
    const std::string& text = *texts[index];
    const size_t slot = SlotOfString(index);
    if (!SlotIsRealDay(slot, year)) {
      if (!text.empty()) {
        found.push_back({index, Error("text in a slot whose date does not exist in " + yearText +
                                      "; the slot must hold an empty string")});
      }
      continue;
    }
    if (text.empty()) {
      found.push_back(
          {index, Error("empty text; every day of " + yearText + " needs both its texts")});
      continue;
    }
    TextReport report = CheckText(text, TestamentOfString(index));
    for (Finding& finding : report.findings) found.push_back({index, std::move(finding)});

    // The program shows a repeated text as well as any other; the editors
    // want every day's texts to be its own.
    if (const auto [it, inserted] = firstWithText.emplace(text, index); !inserted) {
      found.push_back({index, Warning("the same text as " + StringLabel(it->second))});
    } else if (report.passage) {
      const auto [same, fresh] = firstWithPassage.emplace(*report.passage, index);
      if (!fresh) {
        found.push_back({index, Warning("the same passage (" + PassageForMessage(*report.passage) +
                                        ") as " + StringLabel(same->second))});
      }
    }
  }
  return found;
}

std::vector<Finding> CheckDatFile(std::string_view data, int year) {
  DatLayout layout = ReadLayout(data);
  std::vector<Finding> findings = std::move(layout.faults);
  std::vector<std::optional<std::string>> texts;
  for (DatString& piece : layout.placed) texts.emplace_back(std::move(piece.bytes));
  for (TextFinding& text : CheckTexts(texts, year)) {
    text.finding.where = StringLabel(text.index);
    findings.push_back(std::move(text.finding));
  }
  return findings;
}

std::string PackStrings(const std::vector<std::string>& strings) {
  std::string data;
  for (const std::string& text : strings) {
    data += text;
    data += '\0';
  }
  return data;
}

}  // namespace watchwords
