#include "page_data.h"

#include "calendar.h"
#include "text_encoding.h"
#include "watchword_file.h"

namespace watchwords {

std::string JsonString(std::string_view utf8) {
  static const char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || c == '<' || c == '>' || c == '&' || byte == 0x7F) {
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

std::string PageData(std::string_view data, int year) {
  const DatLayout layout = ReadLayout(data);
  auto text = [&](size_t index) -> std::string {
    if (index >= layout.placed.size()) return "\"\"";
    return JsonString(Cp1250ToUtf8(layout.placed[index].bytes));
  };
  std::string out = "{\"year\":" + std::to_string(year) + ",\"months\":[\n";
  for (int month = 1; month <= static_cast<int>(kMonths); ++month) {
    out += '[';
    for (int day = 1; day <= DaysInMonth(month, year); ++day) {
      const size_t slot = SlotOf(day, month);
      if (day > 1) out += ",\n";
      out += '[' + text(2 * slot) + ',' + text(2 * slot + 1) + ']';
    }
    out += month < static_cast<int>(kMonths) ? "],\n" : "]\n";
  }
  out += "]}\n";
  return out;
}

}  // namespace watchwords
