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
  if (!layout.placed.empty() && !layout.placed.back().terminated) {
    layout.faults.push_back("offset " + std::to_string(layout.placed.back().offset) +
                            ": the file ends inside string " +
                            std::to_string(layout.placed.size()) + " (" +
                            StringLabel(layout.placed.size() - 1) + "), before its NUL");
  }
  size_t complete = layout.placed.size();
  if (complete > 0 && !layout.placed.back().terminated) --complete;
  if (complete < kStrings) {
    layout.faults.push_back("offset " + std::to_string(data.size()) + ": the file ends after " +
                            std::to_string(complete) + " complete strings; it must hold " +
                            expected);
  }
  if (!layout.beyond.empty()) {
    const size_t start = layout.beyond.front().offset;
    const size_t extra = data.size() - start;
    layout.faults.push_back("offset " + std::to_string(start) + ": " + std::to_string(extra) +
                            (extra == 1 ? " byte follows" : " bytes follow") + " the " + expected +
                            "th string; the file must end with that string's NUL");
  }
  return layout;
}

std::vector<TextFault> CheckTexts(const std::vector<std::optional<std::string>>& texts, int year) {
  std::vector<TextFault> faults;
  std::map<std::string, size_t> first_with_text;
  std::map<std::string, size_t> first_with_passage;
  const std::string year_text = std::to_string(year);
  for (size_t index = 0; index < texts.size() && index < kStrings; ++index) {
    if (!texts[index]) continue;
    const std::string& text = *texts[index];
    const size_t slot = SlotOfString(index);
    if (!SlotIsRealDay(slot, year)) {
      if (!text.empty()) {
        faults.push_back({index, "text in a slot whose date does not exist in " + year_text +
                                     "; the slot must hold an empty string"});
      }
      continue;
    }
    if (text.empty()) {
      faults.push_back({index, "empty text; every day of " + year_text + " needs both its texts"});
      continue;
    }
    TextReport report = CheckText(text, TestamentOfString(index));
    for (std::string& message : report.faults) faults.push_back({index, std::move(message)});

    if (const auto [it, inserted] = first_with_text.emplace(text, index); !inserted) {
      faults.push_back({index, "the same text as " + StringLabel(it->second)});
    } else if (report.passage) {
      const auto [same, fresh] = first_with_passage.emplace(*report.passage, index);
      if (!fresh) {
        faults.push_back({index, "the same passage (" + PassageForMessage(*report.passage) +
                                     ") as " + StringLabel(same->second)});
      }
    }
  }
  return faults;
}

std::vector<std::string> CheckDatFile(std::string_view data, int year) {
  DatLayout layout = ReadLayout(data);
  std::vector<std::string> lines = std::move(layout.faults);
  std::vector<std::optional<std::string>> texts;
  for (DatString& piece : layout.placed) texts.emplace_back(std::move(piece.bytes));
  for (const TextFault& fault : CheckTexts(texts, year)) {
    lines.push_back(StringLabel(fault.index) + ": " + fault.message);
  }
  return lines;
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
