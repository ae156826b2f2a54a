// The program's own fixed texts as the tests expect them, each written here
// once, in UTF-8, as a reader sees it. The C++ tests, the fuzzers and the
// benchmarks convert them to Windows-1250 where they compare bytes (Cp), and
// the UI robot's case files name them by placeholders ({question},
// {program caption}, {day caption 7.3.2005 old}, …). The program keeps them
// as escaped Windows-1250 bytes: a change of wording changes the program and
// this file, and nothing else. shown_texts_test finds any other copy in the
// tests, the program, the manual pages and the web page, and holds the list
// of the deliberate ones.
#ifndef KORVANA_TESTS_EXPECTED_TEXTS_H_
#define KORVANA_TESTS_EXPECTED_TEXTS_H_

#include <cstdint>
#include <string>

namespace expected {

// The captions of the day's two texts: the word, the date as the caption
// shows it ("7.3." or "7.3.2005"), and which of the two; one box that holds
// both carries the word and the date alone.
inline constexpr char kDayCaptionWord[] = "Tavra";
inline std::string DayCaption(const std::string& date) {
  return std::string(kDayCaptionWord) + " " + date;
}
inline std::string OldTextCaption(const std::string& date) { return DayCaption(date) + " SZ"; }
inline std::string NewTextCaption(const std::string& date) { return DayCaption(date) + " NZ"; }

// The caption of a reminder for a weekday: the day's name, 0 = Sunday.
inline constexpr const char* kWeekdayNames[7] = {"Neděle",  "Pondělí", "Úterý", "Středa",
                                                 "Čtvrtek", "Pátek",   "Sobota"};
inline const char* WeekdayName(uint16_t weekday) { return kWeekdayNames[weekday % 7]; }

// The caption of the program's own boxes (the update question, the warnings).
inline std::string ProgramCaption(int year = 2005) { return "Korvana " + std::to_string(year); }

// The caption of a reminder line that names no day.
inline constexpr char kNoteCaption[] = "[uzel na kapesníku]";

// The warning for a parameter line that holds no date; the line follows, with
// the blank after the program's path that begins it.
inline constexpr char kInvalidParameter[] = "Neplatný parametr:  ";

// The question for a date of another year, with the edition's year and the
// address of the program's web page.
inline std::string UpdateQuestion(const std::string& homePage, int year = 2005) {
  return "Tato verze programu obsahuje pouze texty pro rok " + std::to_string(year) +
         ". Podívejte se prosím na stránku " + homePage +
         " po aktuálnější verzi…\r\rMám zkusit stránku rovnou otevřít?";
}

// The warning when the web page could not be opened.
inline constexpr char kPageOpenFailure[] = "Webovou stránku programu se bohužel nepovedlo otevřít…";

// The fatal failure's box: its caption, and the words its text begins with,
// before the failure number.
inline constexpr char kFailureCaption[] = "Error";
inline constexpr char kFailureStart[] = "Runtime error ";

}  // namespace expected

#endif  // KORVANA_TESTS_EXPECTED_TEXTS_H_
