// The program's own fixed texts as the tests expect them, each written here
// once, in UTF-8, as a reader sees it. The C++ tests convert them to
// Windows-1250 where they compare bytes (Cp), and the UI robot's case files
// name them by placeholders ({question}, {program caption}, …). The program
// keeps them as escaped Windows-1250 bytes: a change of wording changes the
// program and this file, and nothing else.
#ifndef KORVANA_TESTS_EXPECTED_TEXTS_H_
#define KORVANA_TESTS_EXPECTED_TEXTS_H_

#include <string>

namespace expected {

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

}  // namespace expected

#endif  // KORVANA_TESTS_EXPECTED_TEXTS_H_
