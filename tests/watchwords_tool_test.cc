#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "calendar.h"
#include "commands.h"
#include "findings.h"
#include "listing.h"
#include "temp_folder.h"
#include "text_encoding.h"
#include "watchword_file.h"

namespace {

namespace fs = std::filesystem;
using watchwords::BuildFromListing;
using watchwords::CheckDatFile;
using watchwords::DumpListing;
using watchwords::FindingLine;
using watchwords::RunWatchwordsTool;

const std::string kNbsp = "\u00A0";

std::string Cp1250(std::string_view utf8) {
  std::string bytes;
  EXPECT_TRUE(Utf8ToCp1250(utf8, &bytes, nullptr)) << utf8;
  return bytes;
}

// The calendar written out here, apart from the tool's own.
int DaysIn(int month, int year) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  return month == 2 && leap ? 29 : kDays[month - 1];
}

size_t Index(int day, int month, bool new_testament) {
  return 2 * (static_cast<size_t>(month - 1) * 31 + static_cast<size_t>(day - 1)) +
         (new_testament ? 1 : 0);
}

struct Template {
  const char* body;
  const char* book;
  const char* verses;
};

// The model year's texts: day n of the year takes template n % 4 with
// chapter n, so that no two texts and no two passages are the same.
const Template kOldTemplates[] = {
    {"Hospodin je můj pastýř, nic mi nebude chybět.", "Žalm", "1"},
    {"Na počátku stvořil Bůh nebe a zemi.", "1.Mojžíšova", "1-2"},
    {"Hospodin řekl: „Neboj se, já jsem s tebou.“", "Izaiáš", "10b"},
    {"Kdo v Hospodina doufá, nezakolísá.", "Přísloví", "3.5-6"},
};
const Template kNewTemplates[] = {
    {"[Ježíš řekl:] Já jsem dobrý pastýř.", "Jan", "11"},
    {"Milost vám a pokoj od Boha Otce.", "1.Korintským", "3b"},
    {"[Pavel píše:] Radujte se v Pánu vždycky!", "Filipenským", "4-7\u00A0L"},
    {"Blahoslavení čistého srdce, neboť oni uvidí Boha.", "Matouš", "8.10"},
};

std::string ModelText(const Template& t, int chapter) {
  return std::string(t.body) + " (" + t.book + kNbsp + std::to_string(chapter) + "," + t.verses +
         ")";
}

// 744 UTF-8 strings of a good file for `year`.
std::vector<std::string> ModelYearUtf8(int year) {
  std::vector<std::string> texts(watchwords::kStrings);
  int day_of_year = 0;
  for (int month = 1; month <= 12; ++month) {
    for (int day = 1; day <= DaysIn(month, year); ++day) {
      ++day_of_year;
      const size_t n = static_cast<size_t>(day_of_year);
      texts[Index(day, month, false)] = ModelText(kOldTemplates[n % 4], day_of_year);
      texts[Index(day, month, true)] = ModelText(kNewTemplates[n % 4], day_of_year);
    }
  }
  return texts;
}

std::vector<std::string> ModelYear(int year) {
  std::vector<std::string> texts = ModelYearUtf8(year);
  for (std::string& text : texts) text = Cp1250(text);
  return texts;
}

std::string Pack(const std::vector<std::string>& strings) {
  std::string data;
  for (const std::string& s : strings) data += s + '\0';
  return data;
}

using enum watchwords::Severity;

// Each finding must be of its expected kind, stand at its expected place
// and hold its fragment, and there must be no other finding.
struct ExpectedFinding {
  watchwords::Severity severity;
  std::string where;
  std::string fragment;
};

std::string AllLines(const std::vector<watchwords::Finding>& findings) {
  std::string all;
  for (const watchwords::Finding& finding : findings) all += "\n  " + FindingLine(finding);
  return all;
}

void ExpectFindings(const std::vector<watchwords::Finding>& findings,
                    const std::vector<ExpectedFinding>& expected) {
  ASSERT_EQ(findings.size(), expected.size()) << "findings:" << AllLines(findings);
  for (size_t i = 0; i < findings.size(); ++i) {
    const std::string line = FindingLine(findings[i]);
    EXPECT_EQ(findings[i].severity, expected[i].severity) << line;
    EXPECT_EQ(findings[i].where, expected[i].where) << line;
    EXPECT_NE(findings[i].message.find(expected[i].fragment), std::string::npos)
        << line << "\n  lacks: " << expected[i].fragment;
  }
}

// Names the cases of a table after their `name`, in test names and (with
// a PrintTo beside each case type) in failure messages.
struct CaseName {
  template <class Case>
  std::string operator()(const testing::TestParamInfo<Case>& param_info) const {
    return param_info.param.name;
  }
};

// ---------------------------------------------------------------- check

TEST(WatchwordsCheckTest, AcceptsTheModelYears) {
  for (int year : {2005, 2008, 2000, 1900}) {
    SCOPED_TRACE(year);
    ExpectFindings(CheckDatFile(Pack(ModelYear(year)), year), {});
  }
}

struct Edit {
  int day;
  int month;
  bool new_testament;
  std::string text;  // UTF-8, or with `raw` the file's bytes
  bool raw = false;
};

Edit Sz(int day, int month, std::string utf8) { return {day, month, false, std::move(utf8)}; }
Edit Nz(int day, int month, std::string utf8) { return {day, month, true, std::move(utf8)}; }
Edit SzBytes(int day, int month, std::string bytes) {
  return {day, month, false, std::move(bytes), true};
}

std::vector<std::string> EditedYear(const std::vector<Edit>& edits) {
  std::vector<std::string> texts = ModelYear(2005);
  for (const Edit& edit : edits) {
    texts[Index(edit.day, edit.month, edit.new_testament)] =
        edit.raw ? edit.text : Cp1250(edit.text);
  }
  return texts;
}

struct TextCase {
  const char* name;
  std::vector<Edit> edits;
  std::vector<ExpectedFinding> expected;
};
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

const std::string kBody = "Hospodin je dobrý ke všem, slitovává se nad všemi.";

class WatchwordsTextFindingTest : public testing::TestWithParam<TextCase> {};

// Only what breaks the layout is an error: an empty or a filled slot in the
// wrong place, or a byte below 0x20. Every convention gives a warning.
TEST_P(WatchwordsTextFindingTest, ClassifiesTheFindingAtItsDay) {
  ExpectFindings(CheckDatFile(Pack(EditedYear(GetParam().edits)), 2005), GetParam().expected);
}

// With " (Job\u00A01,1)", ten characters in the file, a text of 300.
const std::string kLongBody(290, 'a');

INSTANTIATE_TEST_SUITE_P(
    Rules, WatchwordsTextFindingTest,
    testing::Values(
        TextCase{"ordinary_blank_before_chapter",
                 {Sz(5, 3, kBody + " (Žalm 145,9)")},
                 {{kWarning, "5.3. SZ",
                   "an ordinary blank stands between the book name and the chapter; it must be "
                   "a no-break space (U+00A0)"}}},
        TextCase{"no_space_before_chapter",
                 {Sz(5, 3, kBody + " (Žalm145,9)")},
                 {{kWarning, "5.3. SZ", "a no-break space (U+00A0) must stand between"}}},
        TextCase{"no_reference",
                 {Sz(5, 3, kBody)},
                 {{kWarning, "5.3. SZ", "does not end with a reference in parentheses"}}},
        TextCase{"full_stop_after_reference",
                 {Sz(5, 3, kBody + " (Žalm" + kNbsp + "145,9).")},
                 {{kWarning, "5.3. SZ", "does not end with a reference in parentheses"}}},
        TextCase{"blank_after_reference",
                 {Sz(5, 3, kBody + " (Žalm" + kNbsp + "145,9) ")},
                 {{kWarning, "5.3. SZ", "ends with a blank"}}},
        TextCase{"no_blank_before_reference",
                 {Sz(5, 3, kBody + "(Žalm" + kNbsp + "145,9)")},
                 {{kWarning, "5.3. SZ", "a blank must stand before the \"(\""}}},
        TextCase{"unknown_book",
                 {Sz(5, 3, kBody + " (Žalmy" + kNbsp + "145,9)")},
                 {{kWarning, "5.3. SZ", "unknown book \"Žalmy\""}}},
        TextCase{"book_number_out_of_range",
                 {Sz(5, 3, kBody + " (6.Mojžíšova" + kNbsp + "1,1)")},
                 {{kWarning, "5.3. SZ", "unknown book \"6.Mojžíšova\""}}},
        TextCase{"blank_after_book_number",
                 {Nz(5, 3, kBody + " (1. Korintským" + kNbsp + "13,4)")},
                 {{kWarning, "5.3. NZ", "joined to the name without a blank"}}},
        TextCase{"chapter_with_leading_zero",
                 {Sz(5, 3, kBody + " (Žalm" + kNbsp + "045,9)")},
                 {{kWarning, "5.3. SZ", "the chapter number 045 has a leading zero"}}},
        TextCase{"chapter_zero",
                 {Sz(5, 3, kBody + " (Žalm" + kNbsp + "0,9)")},
                 {{kWarning, "5.3. SZ", "the chapter number 0 must be at least 1"}}},
        TextCase{"no_chapter",
                 {Sz(5, 3, kBody + " (Žalm" + kNbsp + ",9)")},
                 {{kWarning, "5.3. SZ", "no chapter number"}}},
        TextCase{"colon_for_comma",
                 {Sz(5, 3, kBody + " (Žalm" + kNbsp + "145:9)")},
                 {{kWarning, "5.3. SZ", "a comma must follow the chapter number"}}},
        TextCase{"verse_zero",
                 {Sz(5, 3, kBody + " (Žalm" + kNbsp + "145,0)")},
                 {{kWarning, "5.3. SZ", "the verse number 0 must be at least 1"}}},
        TextCase{"verse_with_leading_zero",
                 {Sz(5, 3, kBody + " (Žalm" + kNbsp + "145,1.09)")},
                 {{kWarning, "5.3. SZ", "the verse number 09 has a leading zero"}}},
        TextCase{"range_of_one_verse",
                 {Sz(5, 3, kBody + " (Žalm" + kNbsp + "145,9-9)")},
                 {{kWarning, "5.3. SZ", "the verse range 9-9 must end on a later verse"}}},
        TextCase{"range_going_back",
                 {Sz(5, 3, kBody + " (Žalm" + kNbsp + "145,9b-8)")},
                 {{kWarning, "5.3. SZ", "the verse range 9b-8 must end on a later verse"}}},
        TextCase{"verses_ending_in_full_stop",
                 {Sz(5, 3, kBody + " (Žalm" + kNbsp + "145,9.)")},
                 {{kWarning, "5.3. SZ", "the verses \"9.\" are not like 16, 16b or 16-18"}}},
        TextCase{"blank_inside_verses",
                 {Sz(5, 3, kBody + " (Žalm" + kNbsp + "145, 9)")},
                 {{kWarning, "5.3. SZ", "the verses \" 9\" are not like"}}},
        TextCase{"verse_with_other_letter",
                 {Sz(5, 3, kBody + " (Žalm" + kNbsp + "145,9a)")},
                 {{kWarning, "5.3. SZ", "unexpected \"a\" after the verses \"9\""}}},
        TextCase{"mark_after_ordinary_blank",
                 {Sz(5, 3, kBody + " (Žalm" + kNbsp + "145,9 L)")},
                 {{kWarning, "5.3. SZ", "unexpected \" L\" after the verses"}}},
        TextCase{"mark_too_long",
                 {Sz(5, 3, kBody + " (Žalm" + kNbsp + "145,9" + kNbsp + "Luth)")},
                 {{kWarning, "5.3. SZ", "the mark after the verses must be 1 to 3 letters"}}},
        TextCase{
            "new_testament_book_in_sz",
            {Sz(5, 3, kBody + " (Jan" + kNbsp + "3,16)")},
            {{kWarning, "5.3. SZ", "an SZ text needs an Old Testament book, and Jan is a New"}}},
        TextCase{
            "old_testament_book_in_nz",
            {Nz(5, 3, kBody + " (Žalm" + kNbsp + "145,9)")},
            {{kWarning, "5.3. NZ", "an NZ text needs a New Testament book, and Žalm is an Old"}}},
        TextCase{"digit_outside_reference",
                 {Nz(5, 3, "Ježíš nasytil 5000 mužů pěti chleby. (Marek" + kNbsp + "6,44)")},
                 {{kWarning, "5.3. NZ", "number 5000 at character 15 outside the reference"}}},
        TextCase{
            "no_break_space_outside_reference",
            {Nz(5, 3, "Ježíš" + kNbsp + "nasytil zástup pěti chleby. (Marek" + kNbsp + "6,44)")},
            {{kWarning, "5.3. NZ", "no-break space at character 6 outside the reference"}}},
        TextCase{"control_character",
                 {Sz(5, 3, "Hospodin je dobrý\tke všem. (Žalm" + kNbsp + "145,9)")},
                 {{kError, "5.3. SZ", "control character 0x09 at character 18"}}},
        TextCase{"line_break",
                 {Sz(5, 3, "Hospodin je dobrý\nke všem. (Žalm" + kNbsp + "145,9)")},
                 {{kError, "5.3. SZ", "control character 0x0A at character 18"}}},
        TextCase{"delete_character",
                 {Sz(5, 3, "Hospodin je dobrý\x7Fke všem. (Žalm" + kNbsp + "145,9)")},
                 {{kWarning, "5.3. SZ", "control character 0x7F at character 18"}}},
        TextCase{"byte_windows_1250_leaves_undefined",
                 {SzBytes(5, 3,
                          "Hospodin je dobr\x98 ke v\x9A"
                          "em. (\x8E"
                          "alm\xA0"
                          "145,9)")},
                 {{kWarning, "5.3. SZ", "byte 0x98 at character 17 is no Windows-1250 character"}}},
        TextCase{"error_among_warnings",
                 {Sz(5, 3, "Hospodin  je\tdobrý ke všem. (Žalm" + kNbsp + "145,9)")},
                 {{kError, "5.3. SZ", "control character 0x09 at character 13"},
                  {kWarning, "5.3. SZ", "two blanks in a row at character 9"}}},
        TextCase{"straight_quote",
                 {Sz(5, 3, "Hospodin řekl: \"Jsem s tebou.\" (Izaiáš" + kNbsp + "41,10)")},
                 {{kWarning, "5.3. SZ", "straight double quote at character 16"},
                  {kWarning, "5.3. SZ", "straight double quote at character 30"}}},
        TextCase{
            "character_outside_the_set",
            {Sz(5, 3, "Hospodin je dobrý – ke všem. (Žalm" + kNbsp + "145,9)")},
            {{kWarning, "5.3. SZ", "character \"–\" at character 19 is not one the texts use"}}},
        TextCase{
            "foreign_letter",
            {Sz(5, 3, "Hospodin je dobrý ke všem, ä. (Žalm" + kNbsp + "145,9)")},
            {{kWarning, "5.3. SZ", "character \"ä\" at character 28 is not one the texts use"}}},
        TextCase{"quotation_never_closed",
                 {Sz(5, 3, "Hospodin řekl: „Jsem s tebou. (Izaiáš" + kNbsp + "41,10)")},
                 {{kWarning, "5.3. SZ", "the quotation opened at character 16 is never closed"}}},
        TextCase{"closing_quote_without_opening",
                 {Sz(5, 3, "Hospodin řekl: Jsem s tebou.“ (Izaiáš" + kNbsp + "41,10)")},
                 {{kWarning, "5.3. SZ", "“ at character 29 closes no quotation"}}},
        TextCase{"quotation_opened_twice",
                 {Sz(5, 3, "Hospodin řekl: „Jsem „s tebou.“ (Izaiáš" + kNbsp + "41,10)")},
                 {{kWarning, "5.3. SZ",
                   "„ at character 22 opens a quotation while the one opened at "
                   "character 16 is still open"}}},
        TextCase{"lead_in_in_sz",
                 {Sz(5, 3, "[Hospodin řekl:] Jsem s tebou. (Izaiáš" + kNbsp + "41,10)")},
                 {{kWarning, "5.3. SZ", "only the NZ text may open with a lead-in"}}},
        TextCase{"lead_in_without_colon",
                 {Nz(5, 3, "[Ježíš řekl] Já jsem dobrý pastýř. (Jan" + kNbsp + "10,11)")},
                 {{kWarning, "5.3. NZ", "end with a colon"}}},
        TextCase{"lead_in_without_blank_after_it",
                 {Nz(5, 3, "[Ježíš řekl:]Já jsem dobrý pastýř. (Jan" + kNbsp + "10,11)")},
                 {{kWarning, "5.3. NZ", "followed by one blank and the passage"}}},
        TextCase{"lead_in_never_closed",
                 {Nz(5, 3, "[Ježíš řekl: Já jsem dobrý pastýř. (Jan" + kNbsp + "10,11)")},
                 {{kWarning, "5.3. NZ", "never closed by \"]\""}}},
        TextCase{"bracket_inside_passage",
                 {Nz(5, 3, "Já jsem dobrý [pastýř]. (Jan" + kNbsp + "10,11)")},
                 {{kWarning, "5.3. NZ", "square bracket at character 15"},
                  {kWarning, "5.3. NZ", "square bracket at character 22"}}},
        TextCase{"lead_in_and_nothing_else",
                 {Nz(5, 3, "[Ježíš řekl svým učedníkům:] (Jan" + kNbsp + "10,11)")},
                 {{kWarning, "5.3. NZ", "there is no passage before the reference"}}},
        TextCase{"too_short",
                 {Sz(5, 3, "Bůh je to láska (Job" + kNbsp + "1,1)")},
                 {{kWarning, "5.3. SZ", "short: 25 characters, and the texts have at least 26"}}},
        TextCase{"too_long",
                 {Sz(5, 3, kLongBody + " (Job" + kNbsp + "1,1)")},
                 {{kWarning, "5.3. SZ", "long: 300 characters, and the texts have at most 299"}}},
        TextCase{"two_blanks",
                 {Sz(5, 3, "Hospodin je  dobrý ke všem. (Žalm" + kNbsp + "145,9)")},
                 {{kWarning, "5.3. SZ", "two blanks in a row at character 12"}}},
        TextCase{"starts_with_blank",
                 {Sz(5, 3, " Hospodin je dobrý ke všem. (Žalm" + kNbsp + "145,9)")},
                 {{kWarning, "5.3. SZ", "starts with a blank"}}},
        TextCase{"empty_on_a_real_day",
                 {Nz(5, 3, "")},
                 {{kError, "5.3. NZ", "empty text; every day of 2005 needs both its texts"}}},
        TextCase{"text_on_31_april",
                 {Sz(31, 4, kBody + " (Žalm" + kNbsp + "145,9)")},
                 {{kError, "31.4. SZ", "text in a slot whose date does not exist in 2005"}}},
        TextCase{"text_on_29_february",
                 {Nz(29, 2, kBody + " (Jan" + kNbsp + "3,16)")},
                 {{kError, "29.2. NZ", "text in a slot whose date does not exist in 2005"}}},
        TextCase{"same_text_twice",
                 {Sz(2, 1, kBody + " (Žalm" + kNbsp + "145,9)"),
                  Sz(20, 5, kBody + " (Žalm" + kNbsp + "145,9)")},
                 {{kWarning, "20.5. SZ", "the same text as 2.1. SZ"}}},
        TextCase{"same_passage_twice",
                 {Sz(2, 1, kBody + " (Žalm" + kNbsp + "145,9)"),
                  Sz(20, 5, "Dobrý je Hospodin ke všem. (Žalm" + kNbsp + "145,9" + kNbsp + "L)")},
                 {{kWarning, "20.5. SZ", "the same passage (Žalm 145,9) as 2.1. SZ"}}},
        TextCase{"same_passage_in_nz",
                 {Nz(2, 1, kBody + " (Jan" + kNbsp + "3,16)"),
                  Nz(7, 7, "Tak Bůh miloval svět. (Jan" + kNbsp + "3,16)")},
                 {{kWarning, "7.7. NZ", "the same passage (Jan 3,16) as 2.1. NZ"}}},
        TextCase{"several_warnings_in_one_text",
                 {Sz(5, 3, "Hospodin  řekl: \"Jsem s tebou. (Izaiáš 41,10)")},
                 {{kWarning, "5.3. SZ", "straight double quote"},
                  {kWarning, "5.3. SZ", "two blanks in a row"},
                  {kWarning, "5.3. SZ", "an ordinary blank stands between"}}},
        TextCase{"findings_on_several_days_in_date_order",
                 {Nz(1, 12, ""), Sz(3, 1, "")},
                 {{kError, "3.1. SZ", "empty text"}, {kError, "1.12. NZ", "empty text"}}}),
    CaseName());

TEST(WatchwordsCheckTest, AcceptsTextsAtTheEdgesOfTheConventions) {
  const std::string exactly_26 = "Bůh je láska mu. (Job" + kNbsp + "1,1)";
  const std::string exactly_299 = kLongBody.substr(1) + " (Job" + kNbsp + "1,2)";
  ASSERT_EQ(Cp1250(exactly_26).size(), 26u);
  ASSERT_EQ(Cp1250(exactly_299).size(), 299u);
  const std::vector<Edit> edits = {
      Sz(1, 1, exactly_26),
      Sz(2, 1, exactly_299),
      Sz(3, 1,
         "Příliš žluťoučký kůň úpěl ďábelské ódy; ÁČĎÉĚÍŇÓŘŠŤÚŮÝŽ ´! (Píseň" + kNbsp +
             "2,1-3b.5.7b-9" + kNbsp + "EK)"),
      Sz(4, 1,
         "Řekl (a nebylo to poprvé): „Pojďte“ a 'slyšte'. (2.Paralipomenon" + kNbsp + "7,14" +
             kNbsp + "x)"),
      Nz(1, 1, "[Ježíš řekl svým učedníkům:] „Neboj se, jen věř.“ (Marek" + kNbsp + "5,36)"),
      Nz(2, 1, "Všechno mohu v Kristu. Amen? Ano & vždy; ne! (Filipenským" + kNbsp + "4,13)"),
  };
  ExpectFindings(CheckDatFile(Pack(EditedYear(edits)), 2005), {});
}

TEST(WatchwordsCheckTest, KnowsEveryBookInItsOwnTestament) {
  const char* old_books[] = {"1.Mojžíšova",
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
                             "Malachiáš"};
  const char* new_books[] = {
      "Matouš",         "Marek",          "Lukáš",       "Jan",         "Skutky",      "Římanům",
      "1.Korintským",   "2.Korintským",   "Galatským",   "Efezským",    "Filipenským", "Koloským",
      "1.Tesalonickým", "2.Tesalonickým", "1.Timoteovi", "2.Timoteovi", "Titovi",      "Filemonovi",
      "Židům",          "Jakubův",        "1.Petrův",    "2.Petrův",    "1.Janův",     "2.Janův",
      "3.Janův",        "Judův",          "Zjevení"};
  std::vector<std::string> right = ModelYear(2005);
  std::vector<std::string> swapped = right;
  for (int i = 0; i < 39; ++i) {
    const std::string text = kBody + " (" + old_books[i] + kNbsp + "999,1)";
    right[Index(i % 28 + 1, 6 + i / 28, false)] = Cp1250(text);
    swapped[Index(i % 28 + 1, 6 + i / 28, true)] = Cp1250(text);
  }
  for (int i = 0; i < 27; ++i) {
    const std::string text = kBody + " (" + new_books[i] + kNbsp + "999,2)";
    right[Index(i + 1, 8, true)] = Cp1250(text);
    swapped[Index(i + 1, 8, false)] = Cp1250(text);
  }
  ExpectFindings(CheckDatFile(Pack(right), 2005), {});
  const std::vector<watchwords::Finding> findings = CheckDatFile(Pack(swapped), 2005);
  ASSERT_EQ(findings.size(), 39u + 27u);
  for (const watchwords::Finding& finding : findings) {
    EXPECT_EQ(finding.severity, kWarning) << FindingLine(finding);
    EXPECT_NE(finding.message.find(" text needs "), std::string::npos) << FindingLine(finding);
  }
}

TEST(WatchwordsCheckTest, TheYearDecidesWhichSlotsAreDays) {
  ExpectFindings(CheckDatFile(Pack(ModelYear(2005)), 2008),
                 {{kError, "29.2. SZ", "empty text; every day of 2008 needs both its texts"},
                  {kError, "29.2. NZ", "empty text; every day of 2008 needs both its texts"}});
  ExpectFindings(CheckDatFile(Pack(ModelYear(2008)), 2005),
                 {{kError, "29.2. SZ", "does not exist in 2005"},
                  {kError, "29.2. NZ", "does not exist in 2005"}});
  // 2100 is no leap year, 2400 is one.
  ExpectFindings(CheckDatFile(Pack(ModelYear(2400)), 2100),
                 {{kError, "29.2. SZ", "does not exist in 2100"},
                  {kError, "29.2. NZ", "does not exist in 2100"}});
  ExpectFindings(CheckDatFile(Pack(ModelYear(2008)), 2400), {});
}

struct LayoutCase {
  const char* name;
  std::function<void(std::string&)> damage;
  std::vector<ExpectedFinding> expected;
};
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class WatchwordsLayoutTest : public testing::TestWithParam<LayoutCase> {};

TEST_P(WatchwordsLayoutTest, ReportsTheLayoutErrorWithItsOffset) {
  std::string data = Pack(ModelYear(2005));
  const size_t size = data.size();
  const size_t last = data.rfind('\0', size - 2) + 1;
  GetParam().damage(data);
  std::vector<ExpectedFinding> expected = GetParam().expected;
  for (ExpectedFinding& finding : expected) {
    // Stand-ins for offsets: the good file's size, where its last string
    // starts, and the damaged file's size.
    if (finding.where == "offset END") finding.where = "offset " + std::to_string(size);
    if (finding.where == "offset LAST") finding.where = "offset " + std::to_string(last);
    if (finding.where == "offset SIZE") finding.where = "offset " + std::to_string(data.size());
  }
  ExpectFindings(CheckDatFile(data, 2005), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Layout, WatchwordsLayoutTest,
    testing::Values(
        LayoutCase{"one_byte_too_many",
                   [](std::string& d) { d += 'x'; },
                   {{kError, "offset END", "1 byte follows the 744th string"}}},
        LayoutCase{"one_string_too_many",
                   [](std::string& d) { d += std::string("navíc\0", 6); },
                   {{kError, "offset END", "6 bytes follow the 744th string"}}},
        LayoutCase{"last_nul_missing",
                   [](std::string& d) { d.pop_back(); },
                   {{kError, "offset LAST", "the file ends inside string 744 (31.12. NZ)"},
                    {kError, "offset SIZE",
                     "the file ends after 743 complete strings; it must hold 744"}}},
        LayoutCase{"last_string_missing",
                   [](std::string& d) { d.erase(d.rfind('\0', d.size() - 2) + 1); },
                   {{kError, "offset SIZE", "the file ends after 743 complete strings"}}},
        LayoutCase{"empty_file",
                   [](std::string& d) { d.clear(); },
                   {{kError, "offset 0", "the file ends after 0 complete strings"}}}),
    CaseName());

TEST(WatchwordsCheckTest, AMissingStringInTheMiddleShowsAsLayoutAndShiftedTexts) {
  std::vector<std::string> texts = ModelYear(2005);
  texts.erase(texts.begin() + static_cast<long>(Index(1, 12, false)));
  const std::vector<watchwords::Finding> findings = CheckDatFile(Pack(texts), 2005);
  ASSERT_GT(findings.size(), 1u);
  EXPECT_EQ(findings[0].severity, kError);
  EXPECT_NE(findings[0].message.find("the file ends after 743 complete strings"),
            std::string::npos);
  // From 1.12. on every text sits in the other testament's place.
  EXPECT_EQ(findings[1].where, "1.12. SZ") << FindingLine(findings[1]);
}

// ---------------------------------------------------------------- dump and build

TEST(WatchwordsDumpTest, WritesOneBlockPerDayInTheListingFormat) {
  const std::vector<std::string> utf8 = ModelYearUtf8(2005);
  const watchwords::DumpResult dump = DumpListing(Pack(ModelYear(2005)), 2005);
  EXPECT_TRUE(dump.warnings.empty());
  const std::string expected_start =
      "1.1.\nSZ " + utf8[Index(1, 1, false)] + "\nNZ " + utf8[Index(1, 1, true)] + "\n\n2.1.\nSZ " +
      utf8[Index(2, 1, false)] + "\nNZ " + utf8[Index(2, 1, true)] + "\n\n3.1.\n";
  EXPECT_EQ(dump.listing.substr(0, expected_start.size()), expected_start);
  EXPECT_EQ(expected_start.substr(0, expected_start.find("\n\n3.1.")),
            "1.1.\n"
            "SZ Na počátku stvořil Bůh nebe a zemi. (1.Mojžíšova\u00A01,1-2)\n"
            "NZ Milost vám a pokoj od Boha Otce. (1.Korintským\u00A01,3b)\n"
            "\n"
            "2.1.\n"
            "SZ Hospodin řekl: „Neboj se, já jsem s tebou.“ (Izaiáš\u00A02,10b)\n"
            "NZ [Pavel píše:] Radujte se v Pánu vždycky! (Filipenským\u00A02,4-7\u00A0L)");
  const std::string expected_end =
      "\n\n31.12.\nSZ " + utf8[Index(31, 12, false)] + "\nNZ " + utf8[Index(31, 12, true)] + "\n";
  ASSERT_GE(dump.listing.size(), expected_end.size());
  EXPECT_EQ(dump.listing.substr(dump.listing.size() - expected_end.size()), expected_end);
  EXPECT_NE(dump.listing.find("28.2.\n"), std::string::npos);
  EXPECT_EQ(dump.listing.find("29.2.\n"), std::string::npos);
  EXPECT_EQ(dump.listing.find("31.4.\n"), std::string::npos);
  // 365 blocks of four lines, the last without its blank line.
  EXPECT_EQ(std::count(dump.listing.begin(), dump.listing.end(), '\n'), 365 * 4 - 1);
}

TEST(WatchwordsDumpTest, ListsEverythingAMalformedFileHoldsAndWarns) {
  std::vector<std::string> texts = ModelYear(2005);
  texts[Index(29, 2, false)] = Cp1250("Zbloudilý text v den, který není. (Job" + kNbsp + "2,2)");
  texts[Index(30, 2, true)] = Cp1250("Druhý zbloudilý text. (Jan" + kNbsp + "1,1)");
  texts[Index(3, 1, true)] = "";
  texts[Index(4, 1, false)] =
      "Bajt \x81 bez znaku. (Job\xA0"
      "3,3)";
  std::string data = Pack(texts) + std::string("za koncem\0", 10) + "bez NUL";

  const watchwords::DumpResult dump = DumpListing(data, 2005);
  EXPECT_NE(dump.listing.find("\n\n29.2.\nSZ Zbloudilý text v den, který není. (Job\u00A0"
                              "2,2)\nNZ\n\n30.2.\nSZ\nNZ Druhý zbloudilý text. (Jan\u00A0"
                              "1,1)\n\n1.3.\n"),
            std::string::npos);
  EXPECT_EQ(dump.listing.find("31.2."), std::string::npos);
  EXPECT_NE(dump.listing.find("\n3.1.\nSZ " + ModelYearUtf8(2005)[Index(3, 1, false)] + "\nNZ\n\n"),
            std::string::npos);
  EXPECT_NE(dump.listing.find("\nSZ Bajt \uFFFD bez znaku."), std::string::npos);
  EXPECT_NE(dump.listing.find("\n# offset " + std::to_string(Pack(texts).size()) + ": za koncem\n"),
            std::string::npos);
  EXPECT_NE(dump.listing.find(": bez NUL (without a NUL at the end)\n"), std::string::npos);

  // The layout's errors are warnings here: the listing is written all the same.
  ExpectFindings(dump.warnings,
                 {{kWarning, "offset " + std::to_string(Pack(texts).size()),
                   "17 bytes follow the 744th string"},
                  {kWarning, "4.1. SZ", "character 6 is the byte 0x81"},
                  {kWarning, "29.2.", "the slot holds text though the date does not exist in 2005"},
                  {kWarning, "30.2.", "the slot holds text"},
                  {kWarning, "", "2 strings past the 744th are listed as comments"}});
}

TEST(WatchwordsDumpTest, AFileCutShortIsListedAsFarAsItGoes) {
  std::vector<std::string> texts = ModelYear(2005);
  texts.resize(Index(2, 1, true));  // 1.1. both texts, 2.1. only SZ
  std::string data = Pack(texts);
  data.pop_back();  // and even that one without its NUL
  const watchwords::DumpResult dump = DumpListing(data, 2005);
  const std::vector<std::string> utf8 = ModelYearUtf8(2005);
  EXPECT_EQ(dump.listing, "1.1.\nSZ " + utf8[0] + "\nNZ " + utf8[1] + "\n\n2.1.\nSZ " +
                              utf8[Index(2, 1, false)] + "\nNZ\n");
  ExpectFindings(dump.warnings, {{kWarning, "offset " + std::to_string(data.rfind('\0') + 1),
                                  "ends inside string 3 (2.1. SZ)"},
                                 {kWarning, "offset " + std::to_string(data.size()),
                                  "ends after 2 complete strings"}});
}

TEST(WatchwordsBuildTest, ReadsBackWhatDumpWroteByteForByte) {
  for (int year : {2005, 2008}) {
    SCOPED_TRACE(year);
    const std::string data = Pack(ModelYear(year));
    const watchwords::BuildResult built =
        BuildFromListing(DumpListing(data, year).listing, year, "l.txt");
    ExpectFindings(built.findings, {});
    EXPECT_EQ(built.data, data);
  }
}

// The editor's way of mending a dumped malformed file: delete the stray
// block, fill in the empty text, build again.
TEST(WatchwordsBuildTest, AMendedListingOfAMalformedFileBuilds) {
  std::vector<std::string> texts = ModelYear(2005);
  const std::string good_nz = texts[Index(3, 1, true)];
  texts[Index(29, 2, false)] = Cp1250("Zbloudilý text v den, který není. (Job" + kNbsp + "2,2)");
  texts[Index(3, 1, true)] = "";
  std::string listing = DumpListing(Pack(texts), 2005).listing;

  const watchwords::BuildResult refused = BuildFromListing(listing, 2005, "l.txt");
  ExpectFindings(refused.findings, {{kError, "l.txt:11", "3.1. NZ: empty text"},
                                    {kError, "l.txt:237", "29.2. does not exist in 2005"}});
  EXPECT_TRUE(refused.data.empty());

  const size_t stray = listing.find("29.2.\n");
  listing.erase(stray, listing.find("\n\n", stray) + 2 - stray);
  const std::string empty_nz = "\n3.1.\nSZ " + ModelYearUtf8(2005)[Index(3, 1, false)] + "\nNZ\n";
  const size_t at = listing.find(empty_nz);
  ASSERT_NE(at, std::string::npos);
  listing.replace(at + empty_nz.size() - 1, 0, " " + Cp1250ToUtf8(good_nz));

  const watchwords::BuildResult built = BuildFromListing(listing, 2005, "l.txt");
  ExpectFindings(built.findings, {});
  EXPECT_EQ(built.data, Pack(ModelYear(2005)));
}

struct ListingVariant {
  const char* name;
  std::function<std::string(const std::string&)> change;
};
void PrintTo(const ListingVariant& c, std::ostream* os) { *os << c.name; }

class WatchwordsListingVariantTest : public testing::TestWithParam<ListingVariant> {};

TEST_P(WatchwordsListingVariantTest, BuildsTheSameFile) {
  const std::string data = Pack(ModelYear(2005));
  const std::string listing = GetParam().change(DumpListing(data, 2005).listing);
  const watchwords::BuildResult built = BuildFromListing(listing, 2005, "l.txt");
  ExpectFindings(built.findings, {});
  EXPECT_EQ(built.data, data);
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

INSTANTIATE_TEST_SUITE_P(
    Variants, WatchwordsListingVariantTest,
    testing::Values(
        ListingVariant{"windows_line_ends",
                       [](const std::string& l) { return ReplaceAll(l, "\n", "\r\n"); }},
        ListingVariant{"byte_order_mark", [](const std::string& l) { return "\xEF\xBB\xBF" + l; }},
        ListingVariant{"comments",
                       [](const std::string& l) {
                         return "# Watchwords 2005\n" +
                                ReplaceAll(l, "\n2.1.\n", "\n# January, second day\n2.1.\n# x\n") +
                                "# end\n";
                       }},
        ListingVariant{"extra_blank_lines",
                       [](const std::string& l) {
                         return "\n\n" + ReplaceAll(l, "\n\n", "\n\n\n  \n") + "\n\n";
                       }},
        ListingVariant{"blanks_after_date",
                       [](const std::string& l) { return ReplaceAll(l, "1.\nSZ", "1. \t\nSZ"); }}),
    CaseName());

struct ListingCase {
  const char* name;
  std::function<void(std::vector<std::string>&)> change;  // on the listing's lines
  std::vector<ExpectedFinding> expected;
};
void PrintTo(const ListingCase& c, std::ostream* os) { *os << c.name; }

class WatchwordsBuildListingTest : public testing::TestWithParam<ListingCase> {};

// The dumped model listing: the block of day n (from 0) has its date on line
// 4n+1, SZ on 4n+2, NZ on 4n+3 and the blank line on 4n+4.
TEST_P(WatchwordsBuildListingTest, NamesTheLine) {
  const std::string listing = DumpListing(Pack(ModelYear(2005)), 2005).listing;
  std::vector<std::string> lines;
  std::istringstream stream(listing);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  GetParam().change(lines);
  std::string changed;
  for (const std::string& line : lines) changed += line + "\n";
  const watchwords::BuildResult built = BuildFromListing(changed, 2005, "days.txt");
  ExpectFindings(built.findings, GetParam().expected);
  // Only errors keep the file from being made.
  const bool errors = std::any_of(GetParam().expected.begin(), GetParam().expected.end(),
                                  [](const ExpectedFinding& f) { return f.severity == kError; });
  EXPECT_EQ(built.data.empty(), errors);
}

void EraseLines(std::vector<std::string>& lines, size_t first, size_t count) {
  lines.erase(lines.begin() + static_cast<long>(first - 1),
              lines.begin() + static_cast<long>(first - 1 + count));
}

INSTANTIATE_TEST_SUITE_P(
    Listing, WatchwordsBuildListingTest,
    testing::Values(
        ListingCase{
            "blocks_swapped",
            [](auto& l) { std::swap_ranges(l.begin() + 8, l.begin() + 11, l.begin() + 12); },
            {{kError, "days.txt:9", "no block for 3.1. before 4.1."},
             {kError, "days.txt:13", "3.1. comes after 4.1.; the blocks must be in date order"}}},
        ListingCase{
            "block_twice",
            [](auto& l) { l.insert(l.begin() + 8, l.begin() + 4, l.begin() + 8); },
            {{kError, "days.txt:9", "2.1. is listed twice; its first block starts at line 5"}}},
        ListingCase{"block_missing",
                    [](auto& l) { EraseLines(l, 9, 4); },
                    {{kError, "days.txt:9", "no block for 3.1. before 4.1."}}},
        ListingCase{"last_block_missing",
                    [](auto& l) { l.resize(l.size() - 4); },
                    {{kError, "days.txt:1455", "the listing ends without blocks for 31.12."}}},
        ListingCase{"listing_ends_inside_a_block",
                    [](auto& l) { l.pop_back(); },
                    {{kError, "days.txt:1458", "the listing ends inside the block of 31.12."}}},
        ListingCase{"day_that_does_not_exist",
                    [](auto& l) {
                      const std::vector<std::string> block = {
                          "29.2.",
                          "SZ Text dne, který není, a dost dlouhý. (Job\u00A0"
                          "9,9)",
                          "NZ Text dne, který není, a dost dlouhý. (Jan\u00A0"
                          "9,9)",
                          ""};
                      l.insert(l.begin() + 59 * 4, block.begin(), block.end());
                    },
                    {{kError, "days.txt:237", "29.2. does not exist in 2005"}}},
        ListingCase{"month_thirteen",
                    [](auto& l) { l[4] = "2.13."; },
                    {{kError, "days.txt:5", "there is no such date, not \"2.13.\""},
                     {kError, "days.txt:9", "no block for 2.1. before 3.1."}}},
        ListingCase{"leading_zero_in_date",
                    [](auto& l) { l[4] = "02.1."; },
                    {{kError, "days.txt:5", "write the date without leading zeros"},
                     {kError, "days.txt:9", "no block for 2.1. before 3.1."}}},
        ListingCase{"date_without_final_dot",
                    [](auto& l) { l[4] = "2.1"; },
                    {{kError, "days.txt:5", "expected a date line like 1.1., not \"2.1\""},
                     {kError, "days.txt:9", "no block for 2.1. before 3.1."}}},
        ListingCase{"nz_line_missing",
                    [](auto& l) { EraseLines(l, 7, 1); },
                    {{kError, "days.txt:7", "the block of 2.1. ends before its NZ line"}}},
        ListingCase{"nz_before_sz",
                    [](auto& l) { std::swap(l[5], l[6]); },
                    {{kError, "days.txt:6", "expected the SZ line of 2.1., starting \"SZ \""}}},
        ListingCase{
            "no_blank_line_between_blocks",
            [](auto& l) { EraseLines(l, 8, 1); },
            {{kError, "days.txt:8", "expected a blank line after the block of 2.1., not \"3.1.\""},
             {kError, "days.txt:12", "no block for 3.1. before 4.1."}}},
        ListingCase{"ordinary_blank_for_no_break_space",
                    [](auto& l) { l[5] = ReplaceAll(l[5], "\u00A0", " "); },
                    {{kWarning, "days.txt:6",
                      "2.1. SZ: reference (Izaiáš 2,10b): an ordinary blank stands between the "
                      "book name and the chapter; it must be a no-break space (U+00A0)"}}},
        ListingCase{"malformed_utf8",
                    [](auto& l) {
                      l[9] =
                          "SZ Kdo v Hospodina \xC5 doufá, nezakolísá. (Přísloví\u00A0"
                          "3,5-6)";
                    },
                    {{kError, "days.txt:10", "column 20: malformed UTF-8"}}},
        ListingCase{"character_windows_1250_lacks",
                    [](auto& l) {
                      l[9] =
                          "SZ Kdo v Hospodina doufá, nezakolísá, señor. "
                          "(Přísloví\u00A0"
                          "3,5-6)";
                    },
                    {{kError, "days.txt:10",
                      "column 41: the character \"ñ\" (U+00F1) has no Windows-1250 form"}}},
        ListingCase{"tab_in_a_text",
                    [](auto& l) { l[9] = "SZ Kdo v Hospodina\tdoufá. (Přísloví\u00A03,5-6)"; },
                    {{kError, "days.txt:10", "3.1. SZ: control character 0x09 at character 16"}}},
        ListingCase{"empty_text",
                    [](auto& l) { l[1] = "SZ"; },
                    {{kError, "days.txt:2", "1.1. SZ: empty text"}}},
        ListingCase{
            "errors_and_warnings_in_line_order",
            [](auto& l) {
              l[1] =
                  "SZ Na 7 počátku stvořil Bůh nebe a zemi. (1.Mojžíšova\u00A0"
                  "1,1-2)";
              l[4] = "2,1.";
              l[10] =
                  "NZ [Jan píše] Na počátku bylo Slovo. (Jan\u00A0"
                  "1,1)";
            },
            {{kWarning, "days.txt:2", "1.1. SZ: number 7 at character 4 outside the reference"},
             {kError, "days.txt:5", "expected a date line like 1.1., not \"2,1.\""},
             {kError, "days.txt:9", "no block for 2.1. before 3.1."},
             {kWarning, "days.txt:11", "3.1. NZ: the lead-in must name who speaks"}}},
        ListingCase{
            "same_passage_on_two_days",
            [](auto& l) {
              l[4 * 40 + 2] =
                  "NZ Jiný text na stejné místo. (Jan\u00A0"
                  "4,11)";
            },
            {{kWarning, "days.txt:163", "10.2. NZ: the same passage (Jan 4,11) as 4.1. NZ"}}}),
    CaseName());

// ---------------------------------------------------------------- the commands

class WatchwordsToolCommandTest : public testing::Test {
 protected:
  void SetUp() override { folder_ = MakeTempFolder("watchwords_tool_test"); }
  void TearDown() override { fs::remove_all(folder_); }

  std::string Path(const std::string& name) const { return (folder_ / name).string(); }

  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<std::string> FolderContents() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  int Run(const std::vector<std::string>& args) {
    out_.str("");
    err_.str("");
    return RunWatchwordsTool(args, out_, err_);
  }

  fs::path folder_;
  std::ostringstream out_;
  std::ostringstream err_;
};

TEST_F(WatchwordsToolCommandTest, CheckGoesByTheCalendarOfTheYearGiven) {
  const std::string leap_year_errors =
      "29.2. SZ: error: text in a slot whose date does not exist in 2005; the slot must hold an "
      "empty string\n"
      "29.2. NZ: error: text in a slot whose date does not exist in 2005; the slot must hold an "
      "empty string\n";
  struct Case {
    int texts_of;
    std::vector<std::string> options;
    int exit_code;
    std::string out;  // after the file's name
    std::string err;  // the file's name stands for "FILE"
  };
  const Case cases[] = {
      {2005, {}, 0, ": 365 days of 2005, 730 texts, no errors or warnings\n", ""},
      {2008, {"--year", "2008"}, 0, ": 366 days of 2008, 732 texts, no errors or warnings\n", ""},
      {2001, {"--year=2001"}, 0, ": 365 days of 2001, 730 texts, no errors or warnings\n", ""},
      {65535,
       {"--year", "65535"},
       0,
       ": 365 days of 65535, 730 texts, no errors or warnings\n",
       ""},
      // The leap year's 29.2. is a day that needs its texts, and no other
      // year has that day: errors, with or without --strict.
      {2005,
       {"--year", "2008", "--strict"},
       1,
       "",
       "29.2. SZ: error: empty text; every day of 2008 needs both its texts\n"
       "29.2. NZ: error: empty text; every day of 2008 needs both its texts\n"
       "FILE: 2 errors for 2008\n"},
      {2008, {}, 1, "", leap_year_errors + "FILE: 2 errors for 2005\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.options) + " for texts of " + std::to_string(c.texts_of));
    Write("texts.dat", Pack(ModelYear(c.texts_of)));
    std::vector<std::string> args = {"check"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(Path("texts.dat"));
    EXPECT_EQ(Run(args), c.exit_code);
    EXPECT_EQ(out_.str(), c.out.empty() ? "" : Path("texts.dat") + c.out);
    EXPECT_EQ(err_.str(), ReplaceAll(c.err, "FILE", Path("texts.dat")));
  }
}

TEST_F(WatchwordsToolCommandTest, ALeapYearIsBuiltWithItsTwentyNinthOfFebruary) {
  Write("2005.txt", DumpListing(Pack(ModelYear(2005)), 2005).listing);
  Write("2008.txt", DumpListing(Pack(ModelYear(2008)), 2008).listing);
  EXPECT_EQ(Run({"build", "--year", "2008", Path("2005.txt"), Path("out.dat")}), 1);
  EXPECT_EQ(err_.str(), Path("2005.txt") + ":237: error: no block for 29.2. before 1.3.\n" +
                            Path("2005.txt") + ": 1 error; " + Path("out.dat") +
                            " is left as it was\n");
  ASSERT_EQ(Run({"build", "--year", "2008", "--strict", Path("2008.txt"), Path("out.dat")}), 0)
      << err_.str();
  EXPECT_EQ(out_.str(), "wrote " + Path("out.dat") + ": 366 days of 2008, 732 texts\n");
  const std::string data = Read("out.dat");
  EXPECT_EQ(data, Pack(ModelYear(2008)));
  const watchwords::DatLayout layout = watchwords::ReadLayout(data);
  ASSERT_EQ(layout.placed.size(), watchwords::kStrings);
  EXPECT_EQ(layout.placed[Index(29, 2, false)].bytes, ModelYear(2008)[Index(29, 2, false)]);
  EXPECT_EQ(layout.placed[Index(30, 2, false)].bytes, "");
}

// The conventions are the editors' own: a text they break is still one the
// program shows as it stands, so it passes with a warning, and only
// --strict refuses it.
TEST_F(WatchwordsToolCommandTest, WarningsShowAndRefuseOnlyUnderStrict) {
  std::vector<std::string> texts = ModelYear(2005);
  texts[Index(5, 3, false)] = Cp1250(kLongBody + " (Job" + kNbsp + "1,1)");
  ASSERT_EQ(texts[Index(5, 3, false)].size(), 300u);
  const std::string data = Pack(texts);
  Write("long.dat", data);
  const std::string long_text = "long: 300 characters, and the texts have at most 299\n";

  EXPECT_EQ(Run({"check", Path("long.dat")}), 0);
  EXPECT_EQ(err_.str(), "5.3. SZ: warning: " + long_text);
  EXPECT_EQ(out_.str(), Path("long.dat") + ": 365 days of 2005, 730 texts, 1 warning\n");
  EXPECT_EQ(Run({"check", "--strict", Path("long.dat")}), 1);
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(err_.str(), "5.3. SZ: warning: " + long_text + Path("long.dat") +
                            ": 1 warning for 2005 (--strict refuses warnings)\n");

  // The same text by way of the listing: 5.3. is day 64, its SZ line 4 * 63 + 2.
  ASSERT_EQ(Run({"dump", Path("long.dat")}), 0);
  EXPECT_EQ(err_.str(), "");
  Write("days.txt", out_.str());
  ASSERT_EQ(Run({"build", Path("days.txt"), Path("out.dat")}), 0);
  EXPECT_EQ(err_.str(), Path("days.txt") + ":254: warning: 5.3. SZ: " + long_text);
  EXPECT_EQ(out_.str(), "wrote " + Path("out.dat") + ": 365 days of 2005, 730 texts, 1 warning\n");
  EXPECT_EQ(Read("out.dat"), data);

  Write("strict.dat", "the old file");
  EXPECT_EQ(Run({"build", "--strict", Path("days.txt"), Path("strict.dat")}), 1);
  EXPECT_EQ(out_.str(), "");
  EXPECT_NE(err_.str().find(Path("days.txt") + ": 1 warning (--strict refuses warnings); " +
                            Path("strict.dat") + " is left as it was\n"),
            std::string::npos)
      << err_.str();
  EXPECT_EQ(Read("strict.dat"), "the old file");
}

TEST_F(WatchwordsToolCommandTest, DumpAndBuildGoRoundTripThroughFiles) {
  const std::string data = Pack(ModelYear(2005));
  Write("in.dat", data);
  ASSERT_EQ(Run({"dump", Path("in.dat")}), 0);
  EXPECT_EQ(err_.str(), "");
  Write("days.txt", out_.str());
  ASSERT_EQ(Run({"build", "--year=2005", Path("days.txt"), Path("out.dat")}), 0) << err_.str();
  EXPECT_EQ(out_.str(), "wrote " + Path("out.dat") + ": 365 days of 2005, 730 texts\n");
  EXPECT_EQ(Read("out.dat"), data);
  EXPECT_EQ(FolderContents(), (std::vector<std::string>{"days.txt", "in.dat", "out.dat"}));
}

TEST_F(WatchwordsToolCommandTest, DumpOfAMalformedFileStillSucceedsWithWarnings) {
  std::vector<std::string> texts = ModelYear(2005);
  texts[Index(31, 4, true)] = Cp1250("Text na 31. dubna, který není. (Jan" + kNbsp + "2,2)");
  Write("bad.dat", Pack(texts));
  EXPECT_EQ(Run({"dump", Path("bad.dat")}), 0);
  EXPECT_NE(out_.str().find("\n31.4.\nSZ\nNZ Text na 31. dubna"), std::string::npos);
  EXPECT_EQ(err_.str(),
            "31.4.: warning: the slot holds text though the date does not exist in 2005; it is "
            "listed as a block\n");
}

TEST_F(WatchwordsToolCommandTest, RefusedBuildLeavesTheOldFileAlone) {
  Write("out.dat", "the old file");
  std::string listing = DumpListing(Pack(ModelYear(2005)), 2005).listing;
  listing = ReplaceAll(listing,
                       "(Jan\u00A0"
                       "4,11)",
                       "(Jan\t4,11)");
  Write("days.txt", listing);
  EXPECT_EQ(Run({"build", Path("days.txt"), Path("out.dat")}), 1);
  EXPECT_EQ(out_.str(), "");
  // The tab is shown, not sent to the terminal.
  EXPECT_EQ(err_.str(), Path("days.txt") +
                            ":15: error: 4.1. NZ: control character 0x09 at character 41; a text "
                            "is one line without bytes below 0x20\n" +
                            Path("days.txt") +
                            ":15: warning: 4.1. NZ: reference (Jan^I4,11): unknown book "
                            "\"Jan^I\"\n" +
                            Path("days.txt") +
                            ":15: warning: 4.1. NZ: reference (Jan^I4,11): a no-break space "
                            "(U+00A0) must stand between the book name and the chapter\n" +
                            Path("days.txt") + ": 1 error and 2 warnings; " + Path("out.dat") +
                            " is left as it was\n");
  EXPECT_EQ(Read("out.dat"), "the old file");
  EXPECT_EQ(FolderContents(), (std::vector<std::string>{"days.txt", "out.dat"}));
}

TEST_F(WatchwordsToolCommandTest, BuildReplacesAnOldFileWhole) {
  Write("out.dat", std::string(100000, 'x'));
  Write("days.txt", DumpListing(Pack(ModelYear(2005)), 2005).listing);
  EXPECT_EQ(Run({"build", Path("days.txt"), Path("out.dat")}), 0) << err_.str();
  EXPECT_EQ(Read("out.dat"), Pack(ModelYear(2005)));
  EXPECT_EQ(FolderContents(), (std::vector<std::string>{"days.txt", "out.dat"}));
}

TEST_F(WatchwordsToolCommandTest, BuildRefusesToWriteOverItsOwnListing) {
  // By its own name, another spelling of it, a link or a second hard link:
  // the same file, which the data file would replace.
  const std::string listing = DumpListing(Pack(ModelYear(2005)), 2005).listing;
  Write("days.txt", listing);
  fs::create_symlink("days.txt", Path("link.txt"));
  fs::create_hard_link(Path("days.txt"), Path("hard.txt"));
  for (const std::string& target :
       {Path("days.txt"), folder_.string() + "/./days.txt", Path("link.txt"), Path("hard.txt")}) {
    EXPECT_EQ(Run({"build", Path("days.txt"), target}), 1) << target;
    EXPECT_NE(err_.str().find("is the listing " + Path("days.txt") + " itself"), std::string::npos)
        << err_.str();
    EXPECT_EQ(Read("days.txt"), listing) << target;
  }
  EXPECT_EQ(FolderContents(), (std::vector<std::string>{"days.txt", "hard.txt", "link.txt"}));
}

TEST_F(WatchwordsToolCommandTest, FilesThatCannotBeReadOrWrittenAreFaults) {
  Write("days.txt", DumpListing(Pack(ModelYear(2005)), 2005).listing);
  EXPECT_EQ(Run({"check", Path("missing.dat")}), 1);
  EXPECT_NE(err_.str().find("cannot open " + Path("missing.dat")), std::string::npos);
  EXPECT_EQ(Run({"dump", Path("missing.dat")}), 1);
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(Run({"build", Path("missing.txt"), Path("out.dat")}), 1);
  EXPECT_FALSE(fs::exists(Path("out.dat")));

  EXPECT_EQ(Run({"build", Path("days.txt"), Path("no/such/folder/out.dat")}), 1);
  EXPECT_NE(err_.str().find("cannot create"), std::string::npos) << err_.str();
  fs::create_directory(Path("folder.dat"));
  EXPECT_EQ(Run({"build", Path("days.txt"), Path("folder.dat")}), 1);
  EXPECT_NE(err_.str().find("is a folder"), std::string::npos) << err_.str();
  EXPECT_EQ(FolderContents(), (std::vector<std::string>{"days.txt", "folder.dat"}));
}

TEST_F(WatchwordsToolCommandTest, CommandLinesThatAreNotUnderstoodShowTheUsage) {
  Write("good.dat", Pack(ModelYear(2005)));
  struct Case {
    std::vector<std::string> args;
    std::string message;  // before the usage; empty when there is none
  };
  const Case cases[] = {
      {{}, ""},
      {{"--help"}, ""},
      {{"check", "--help", Path("good.dat")}, ""},
      {{"verify", Path("good.dat")}, "unknown command \"verify\""},
      {{"check"}, "check needs one file"},
      {{"check", Path("good.dat"), Path("good.dat")}, "check needs one file"},
      {{"build", Path("good.dat")}, "build needs two files"},
      {{"check", "--year"}, "--year needs a year"},
      {{"check", "--year", "2000", Path("good.dat")},
       "--year needs a year from 2001 to 65535, not \"2000\""},
      {{"check", "--year", "65536", Path("good.dat")}, "from 2001 to 65535, not \"65536\""},
      {{"check", "--year", "02005", Path("good.dat")}, "from 2001 to 65535, not \"02005\""},
      {{"build", "--year", "-2005", Path("good.dat"), Path("out.dat")}, "not \"-2005\""},
      {{"check", "--year=2005x", Path("good.dat")}, "not \"2005x\""},
      {{"dump", "--yaer", "2005", Path("good.dat")}, "unknown option \"--yaer\" for dump"},
      {{"dump", "--strict", Path("good.dat")}, "unknown option \"--strict\" for dump"},
      {{"ch\x1B]0;x\x07"
        "eck",
        Path("good.dat")},
       "unknown command \"ch^[]0;x^Geck\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_EQ(Run(c.args), 2);
    EXPECT_EQ(out_.str(), "");
    const std::string err = err_.str();
    if (c.message.empty()) {
      EXPECT_EQ(err.rfind("usage: watchwords_tool check", 0), 0u) << err;
    } else {
      EXPECT_EQ(err.rfind("watchwords_tool: ", 0), 0u) << err;
      EXPECT_NE(err.find(c.message), std::string::npos) << err;
      EXPECT_NE(err.find("\nusage: watchwords_tool check"), std::string::npos) << err;
    }
  }
}

// The page's data: one line a day, months[M-1][D-1] the pair of D.M. as
// the boxes show it, in UTF-8; what could end a JSON string or a page's
// script is escaped.
TEST_F(WatchwordsToolCommandTest, JsonHoldsEveryDayOfTheYearAsTheBoxesShowIt) {
  std::vector<std::string> utf8 = ModelYearUtf8(2008);
  utf8[Index(1, 1, false)] = "Řekl: \"Pojď\" \\ </script>&\u201Etak\u201C (Žalm" + kNbsp + "1,1)";
  std::vector<std::string> texts;
  for (const std::string& text : utf8) texts.push_back(Cp1250(text));
  Write("2008.dat", Pack(texts));
  ASSERT_EQ(Run({"json", "--year", "2008", Path("2008.dat")}), 0) << err_.str();
  EXPECT_NE(err_.str().find("1.1. SZ: warning:"), std::string::npos) << err_.str();

  std::vector<std::string> lines;
  std::istringstream in(out_.str());
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 366u + 2);
  EXPECT_EQ(lines.front(), "{\"year\":2008,\"months\":[");
  EXPECT_EQ(lines.back(), "]}");
  auto pair = [&](int day, int month) {
    return "[\"" + utf8[Index(day, month, false)] + "\",\"" + utf8[Index(day, month, true)] + "\"]";
  };
  EXPECT_EQ(lines[1],
            "[[\"Řekl: \\\"Pojď\\\" \\\\ \\u003c/script\\u003e\\u0026\u201Etak\u201C (Žalm" +
                kNbsp + "1,1)\",\"" + utf8[Index(1, 1, true)] + "\"],");
  // Day n of the year stands on line n; a month's last day closes it.
  EXPECT_EQ(lines[31], pair(31, 1) + "],");
  EXPECT_EQ(lines[32], "[" + pair(1, 2) + ",");
  EXPECT_EQ(lines[60], pair(29, 2) + "],");
  EXPECT_EQ(lines[61], "[" + pair(1, 3) + ",");
  EXPECT_EQ(lines[366], pair(31, 12) + "]");

  // Texts that do not fit the year's calendar give no data at all.
  Write("2005.dat", Pack(ModelYear(2005)));
  EXPECT_EQ(Run({"json", "--year", "2008", Path("2005.dat")}), 1);
  EXPECT_EQ(out_.str(), "");
  EXPECT_NE(err_.str().find(Path("2005.dat") + ": 2 errors for 2008; no data written\n"),
            std::string::npos)
      << err_.str();
  EXPECT_EQ(Run({"json", "--strict", Path("2005.dat")}), 2);
}

// The build runs the tool as a program and goes by its exit code.
TEST_F(WatchwordsToolCommandTest, TheProgramExitsAsTheBuildExpects) {
  std::vector<std::string> texts = ModelYear(2005);
  Write("good.dat", Pack(texts));
  texts[Index(9, 9, false)] += " ";
  Write("warned.dat", Pack(texts));
  texts[Index(9, 9, true)].insert(3, "\r");
  Write("broken.dat", Pack(texts));
  struct Case {
    std::string args;
    int exit_code;
    std::string in_stderr;
  };
  const Case cases[] = {
      {"check --year 2005 " + Path("good.dat"), 0, ""},
      {"check --year 2005 " + Path("warned.dat"), 0, "9.9. SZ: warning: ends with a blank"},
      {"check --year 2005 --strict " + Path("warned.dat"), 1,
       "9.9. SZ: warning: ends with a blank"},
      {"check --year 2005 " + Path("broken.dat"), 1, "9.9. NZ: error: control character 0x0D"},
      {"check --year 2000 " + Path("good.dat"), 2, "from 2001 to 65535"},
      {"--help", 2, "usage:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const std::string command = std::string("'") + WATCHWORDS_TOOL_PATH + "' " + c.args + " >" +
                                Path("stdout") + " 2>" + Path("stderr");
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.exit_code);
    EXPECT_NE(Read("stderr").find(c.in_stderr), std::string::npos) << Read("stderr");
  }
}

TEST(WatchwordsFindingTest, MessagesReachTheTerminalWithoutControlCharacters) {
  const std::pair<std::string, std::string> cases[] = {
      {"Hospodin (Žalm\u00A0"
       "23,1) „“",
       "Hospodin (Žalm\u00A0"
       "23,1) „“"},
      {"a\tb\r\n", "a^Ib^M^J"},
      {"\x1B[2J\x7F", "^[[2J^?"},
      {"\u009B"
       "31m \u0085",
       "<U+009B>31m <U+0085>"},
      // C1 controls as raw bytes, which are no UTF-8, and other bytes that
      // are not part of a well-formed character.
      {"a\x9B"
       "31m\x9C\x9D",
       "a\\x9B31m\\x9C\\x9D"},
      {"\xC3(\xC0\x80 \xE2\x80", "\\xC3(\\xC0\\x80 \\xE2\\x80"},
      // The marks and overrides that turn the direction of the text around them.
      {"abc\u202Edef\u202C \u2066x\u2069 \u200E\u200F\u061C\u202A",
       "abc<U+202E>def<U+202C> <U+2066>x<U+2069> <U+200E><U+200F><U+061C><U+202A>"},
  };
  for (const auto& [raw, shown] : cases) {
    EXPECT_EQ(watchwords::Printable(raw), shown);
  }
  EXPECT_EQ(FindingLine({kWarning, "1.1. SZ", "two blanks"}), "1.1. SZ: warning: two blanks");
  EXPECT_EQ(FindingLine({kError, "", "x\ny"}), "error: x^Jy");
}

// ---------------------------------------------------------------- what build writes onto

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

fs::perms PermissionsOf(const std::string& path) {
  return fs::status(path).permissions() & fs::perms::mask;
}

// A regular file, new or old, is replaced whole and keeps its permissions;
// a link stays a link, and the file it leads to is the one replaced.
TEST_F(WatchwordsToolCommandTest, BuildReplacesTheFileALinkLeadsToAndKeepsItsPermissions) {
  const std::string data = Pack(ModelYear(2005));
  Write("days.txt", DumpListing(data, 2005).listing);
  fs::create_directory(Path("texts"));
  Write("texts/real.dat", "the old file");
  fs::permissions(Path("texts/real.dat"), fs::perms::owner_read | fs::perms::owner_write);
  Write("readonly.dat", "the old file");
  fs::permissions(Path("readonly.dat"),
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::create_symlink("texts/real.dat", Path("link.dat"));
  fs::create_symlink("link.dat", Path("link_to_link.dat"));
  fs::create_symlink("texts/new.dat", Path("dangling.dat"));

  struct Case {
    std::string target;  // what build is given
    std::string file;    // where the file must be
    fs::perms permissions;
  };
  const Case cases[] = {
      {"readonly.dat", "readonly.dat",
       fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read},
      {"link.dat", "texts/real.dat", fs::perms::owner_read | fs::perms::owner_write},
      {"link_to_link.dat", "texts/real.dat", fs::perms::owner_read | fs::perms::owner_write},
      {"dangling.dat", "texts/new.dat", PermissionsOf(Path("days.txt"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    ASSERT_EQ(Run({"build", Path("days.txt"), Path(c.target)}), 0) << err_.str();
    EXPECT_EQ(out_.str(), "wrote " + Path(c.target) + ": 365 days of 2005, 730 texts\n");
    EXPECT_EQ(Read(c.file), data);
    EXPECT_EQ(PermissionsOf(Path(c.file)), c.permissions);
    Write(c.file, "the old file");
  }
  EXPECT_EQ(fs::read_symlink(Path("link.dat")), "texts/real.dat");
  EXPECT_EQ(fs::read_symlink(Path("link_to_link.dat")), "link.dat");
  EXPECT_EQ(fs::read_symlink(Path("dangling.dat")), "texts/new.dat");
  EXPECT_EQ(FolderContents(),
            (std::vector<std::string>{"dangling.dat", "days.txt", "link.dat", "link_to_link.dat",
                                      "readonly.dat", "texts"}));
  std::vector<std::string> in_texts;
  for (const auto& entry : fs::directory_iterator(Path("texts"))) {
    in_texts.push_back(entry.path().filename().string());
  }
  std::sort(in_texts.begin(), in_texts.end());
  EXPECT_EQ(in_texts, (std::vector<std::string>{"new.dat", "real.dat"}));

  // Links that go round in a circle lead to no file.
  fs::create_symlink("circle_b", Path("circle_a"));
  fs::create_symlink("circle_a", Path("circle_b"));
  EXPECT_EQ(Run({"build", Path("days.txt"), Path("circle_a")}), 1);
  EXPECT_EQ(out_.str(), "");
  EXPECT_NE(err_.str().find(" is left as it was\n"), std::string::npos) << err_.str();
  EXPECT_TRUE(fs::is_symlink(Path("circle_a")));
}

// A device is written in place: the null device takes the file, the full
// device refuses it, and both are still the devices they were.
TEST_F(WatchwordsToolCommandTest, BuildWritesIntoADeviceInPlace) {
  Write("days.txt", DumpListing(Pack(ModelYear(2005)), 2005).listing);
  std::string null_device = "/dev/null";
  std::string full_device = "/dev/full";
  if (geteuid() == 0) {
    // A privileged run makes devices of its own rather than risk the system's;
    // a scratch folder mounted nodev (a tmpfs /tmp often is) holds none that open.
    null_device = Path("null");
    full_device = Path("full");
    struct statvfs folder {};
    if (statvfs(Path("").c_str(), &folder) == 0 && (folder.f_flag & ST_NODEV) != 0) {
      GTEST_SKIP() << "the scratch folder's file system does not open devices (nodev)";
    }
    if (mknod(null_device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0 ||
        mknod(full_device.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) {
      GTEST_SKIP() << "cannot make devices: " << std::strerror(errno);
    }
  }
  const auto device_number = [](const std::string& path) {
    struct stat status {};
    EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
    EXPECT_TRUE(S_ISCHR(status.st_mode)) << path;
    return status.st_rdev;
  };
  EXPECT_EQ(device_number(null_device), makedev(1, 3));
  ASSERT_EQ(Run({"build", Path("days.txt"), null_device}), 0) << err_.str();
  EXPECT_EQ(out_.str(), "wrote " + null_device + ": 365 days of 2005, 730 texts\n");
  EXPECT_EQ(device_number(null_device), makedev(1, 3));

  EXPECT_EQ(Run({"build", Path("days.txt"), full_device}), 1);
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(err_.str(), "watchwords_tool: cannot write " + full_device + ": " +
                            std::strerror(ENOSPC) + "; " + full_device +
                            " did not get all of it\n");
  EXPECT_EQ(device_number(full_device), makedev(1, 7));
  const std::vector<std::string> expected =
      geteuid() == 0 ? std::vector<std::string>{"days.txt", "full", "null"}
                     : std::vector<std::string>{"days.txt"};
  EXPECT_EQ(FolderContents(), expected);
}

// The FIFO stays a FIFO, and its reader gets the whole file through it.
TEST_F(WatchwordsToolCommandTest, BuildWritesIntoAFifo) {
  const std::string data = Pack(ModelYear(2005));
  Write("days.txt", DumpListing(data, 2005).listing);
  ASSERT_EQ(mkfifo(Path("pipe.dat").c_str(), 0644), 0);
  // The reader opens its end first, without waiting for a writer, so that a
  // tool that never opens the FIFO cannot leave the test waiting.
  const int reader = open(Path("pipe.dat").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  std::atomic<bool> tool_done{false};
  std::string received;
  std::thread drain([&] {
    char buffer[4096];
    while (true) {
      const ssize_t got = read(reader, buffer, sizeof buffer);
      if (got > 0) {
        received.append(buffer, static_cast<size_t>(got));
      } else if (got == 0 && tool_done) {
        break;  // the writer has closed its end, or never opened it
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
  });
  const int exit_code = Run({"build", Path("days.txt"), Path("pipe.dat")});
  tool_done = true;
  drain.join();
  close(reader);
  EXPECT_EQ(exit_code, 0) << err_.str();
  EXPECT_EQ(out_.str(), "wrote " + Path("pipe.dat") + ": 365 days of 2005, 730 texts\n");
  EXPECT_TRUE(received == data) << received.size() << " bytes came through";
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(Path("pipe.dat"))));
  EXPECT_EQ(FolderContents(), (std::vector<std::string>{"days.txt", "pipe.dat"}));
}

TEST_F(WatchwordsToolCommandTest, BuildRefusesASocketAndLeavesIt) {
  Write("days.txt", DumpListing(Pack(ModelYear(2005)), 2005).listing);
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = Path("socket.dat");
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  EXPECT_EQ(Run({"build", Path("days.txt"), path}), 1);
  close(listener);
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(err_.str(), "watchwords_tool: " + path +
                            " is a socket, which cannot be written as a file; " + path +
                            " is left as it was\n");
  EXPECT_TRUE(fs::is_socket(fs::symlink_status(path)));
  EXPECT_EQ(FolderContents(), (std::vector<std::string>{"days.txt", "socket.dat"}));
}

// A run of the built tool: its exit status and its peak memory.
struct ProgramRun {
  int status = -1;
  long peak_kilobytes = 0;
};

// Runs the tool with `args`, its output into files, under a limit of its
// address space when one is given (not under AddressSanitizer, which
// reserves far more than it uses), and of the size of a file it writes.
ProgramRun RunTool(const std::vector<std::string>& args, const std::string& out_file,
                   const std::string& err_file, rlim_t address_space = 0, rlim_t file_size = 0) {
  std::vector<std::string> words = {WATCHWORDS_TOOL_PATH};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
    if (address_space != 0 && !kAddressSanitizer) {
      const rlimit limit = {address_space, address_space};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
    }
    if (file_size != 0) {
      // A write past the limit then fails with EFBIG instead of a signal.
      const rlimit limit = {file_size, file_size};
      if (signal(SIGXFSZ, SIG_IGN) == SIG_ERR || setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  ProgramRun run;
  rusage usage{};
  if (child > 0 && wait4(child, &run.status, 0, &usage) == child) {
    run.peak_kilobytes = usage.ru_maxrss;
  }
  return run;
}

// The same as /dev/stdout: a link to the tool's own standard output, which
// is a pipe here, then a file.
TEST_F(WatchwordsToolCommandTest, BuildOntoItsOwnStandardOutputKeepsTheLink) {
  const std::string data = Pack(ModelYear(2005));
  Write("days.txt", DumpListing(data, 2005).listing);
  fs::create_symlink("/proc/self/fd/1", Path("stdout.dat"));
  const std::string wrote = "wrote " + Path("stdout.dat") + ": 365 days of 2005, 730 texts\n";

  const std::string command = std::string("'") + WATCHWORDS_TOOL_PATH + "' build '" +
                              Path("days.txt") + "' '" + Path("stdout.dat") + "' 2>'" +
                              Path("stderr") + "'";
  std::FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string received;
  char buffer[4096];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    received.append(buffer, got);
  }
  const int status = pclose(pipe);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << Read("stderr");
  EXPECT_TRUE(received == data) << received.size() << " bytes came through";
  EXPECT_EQ(Read("stderr"), wrote);
  EXPECT_EQ(fs::read_symlink(Path("stdout.dat")), "/proc/self/fd/1");

  // Onto a file, that file is the one replaced.
  Write("out.bin", "the old file");
  const ProgramRun run =
      RunTool({"build", Path("days.txt"), Path("stdout.dat")}, Path("out.bin"), Path("stderr"));
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), 0) << Read("stderr");
  EXPECT_TRUE(Read("out.bin") == data) << Read("out.bin").size() << " bytes in the file";
  EXPECT_EQ(Read("stderr"), wrote);
  EXPECT_EQ(fs::read_symlink(Path("stdout.dat")), "/proc/self/fd/1");
  EXPECT_EQ(FolderContents(),
            (std::vector<std::string>{"days.txt", "out.bin", "stderr", "stdout.dat"}));
}

// A file that cannot be written whole leaves the old one, and no temporary
// file beside it.
TEST_F(WatchwordsToolCommandTest, AFailedWriteLeavesTheOldFileAndNoTemporaryOne) {
  Write("days.txt", DumpListing(Pack(ModelYear(2005)), 2005).listing);
  Write("out.dat", "the old file");
  const ProgramRun run = RunTool({"build", Path("days.txt"), Path("out.dat")}, Path("stdout"),
                                 Path("stderr"), 0, 4096);
  ASSERT_TRUE(WIFEXITED(run.status)) << "status " << run.status;
  EXPECT_EQ(WEXITSTATUS(run.status), 1);
  EXPECT_EQ(Read("stdout"), "");
  EXPECT_EQ(Read("stderr"), "watchwords_tool: cannot write " + Path("out.dat") + ": " +
                                std::strerror(EFBIG) + "; " + Path("out.dat") +
                                " is left as it was\n");
  EXPECT_EQ(Read("out.dat"), "the old file");
  EXPECT_EQ(FolderContents(),
            (std::vector<std::string>{"days.txt", "out.dat", "stderr", "stdout"}));
}

// ---------------------------------------------------------------- what dump shows

// Bytes a terminal acts on: an OSC 52 that would set the clipboard, a CSI
// that would clear the screen, a DEL.
const std::string kSetsClipboard = "\x1B]52;c;SGVq\x07";
const std::string kClearsScreen = "\x1B[2J";

std::vector<std::string> YearWithControls() {
  std::vector<std::string> texts = ModelYear(2005);
  texts[Index(5, 3, false)] = Cp1250("Hospodin" + kSetsClipboard + " je dobrý" + kClearsScreen +
                                     " ke všem. (Žalm" + kNbsp + "145,9)");
  texts[Index(6, 3, true)] = Cp1250("Já jsem dobrý\x7F pastýř. (Jan" + kNbsp + "10,11)");
  return texts;
}

const char kControlWarnings[] =
    "5.3. SZ: warning: control characters 0x1B (^[) at character 9, 0x07 (^G) at character "
    "20, 0x1B (^[) at character 30\n"
    "6.3. NZ: warning: control character 0x7F (^?) at character 14\n";

// Written to a file, the listing keeps the bytes, so that it builds the same
// file again; each text that holds one is named.
TEST_F(WatchwordsToolCommandTest, DumpWarnsOfControlCharactersAndKeepsThemInAFile) {
  const std::vector<std::string> texts = YearWithControls();
  Write("in.dat", Pack(texts));
  ASSERT_EQ(Run({"dump", Path("in.dat")}), 0);
  EXPECT_EQ(err_.str(), kControlWarnings);
  const std::string listing = out_.str();
  EXPECT_NE(listing.find("\n5.3.\nSZ Hospodin" + kSetsClipboard + " je dobrý" + kClearsScreen +
                         " ke všem."),
            std::string::npos);
  EXPECT_NE(listing.find("\nNZ Já jsem dobrý\x7F pastýř."), std::string::npos);

  // A DEL is only a warning, and comes back as it was.
  std::vector<std::string> with_delete = ModelYear(2005);
  with_delete[Index(6, 3, true)] = texts[Index(6, 3, true)];
  Write("in.dat", Pack(with_delete));
  ASSERT_EQ(Run({"dump", Path("in.dat")}), 0);
  Write("days.txt", out_.str());
  ASSERT_EQ(Run({"build", Path("days.txt"), Path("out.dat")}), 0) << err_.str();
  EXPECT_EQ(Read("out.dat"), Pack(with_delete));

  // Many control characters give one warning that names a few.
  std::vector<std::string> many = ModelYear(2005);
  many[Index(1, 1, false)] = "a\r\nb" + std::string(1000, '\a');
  Write("in.dat", Pack(many));
  ASSERT_EQ(Run({"dump", Path("in.dat")}), 0);
  EXPECT_EQ(err_.str(),
            "1.1. SZ: warning: control characters 0x0D (^M) at character 2, 0x0A (^J) at "
            "character 3, 0x07 (^G) at character 5, 0x07 (^G) at character 6, 0x07 (^G) at "
            "character 7 and 997 more; a line break splits the text's line in a listing file\n");
}

// Shown on a terminal, the listing shows control characters in caret
// notation and sends none of them.
TEST_F(WatchwordsToolCommandTest, DumpOntoATerminalShowsControlCharacters) {
  Write("in.dat", Pack(YearWithControls()));
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(grantpt(terminal), 0);
  ASSERT_EQ(unlockpt(terminal), 0);
  const std::string side = ptsname(terminal);
  const std::string tool = WATCHWORDS_TOOL_PATH;
  const std::string in = Path("in.dat");
  const std::string err = Path("stderr");
  const pid_t child = fork();
  if (child == 0) {
    setsid();
    const int out = open(side.c_str(), O_WRONLY);
    const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err_fd < 0 || dup2(out, 1) < 0 || dup2(err_fd, 2) < 0) _exit(126);
    execl(tool.c_str(), tool.c_str(), "dump", in.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(child, 0);
  std::string shown;
  char buffer[4096];
  for (ssize_t got; (got = read(terminal, buffer, sizeof buffer)) > 0;) {
    shown.append(buffer, static_cast<size_t>(got));
  }
  close(terminal);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Read("stderr"), kControlWarnings);
  // The terminal ends each line with CR LF.
  EXPECT_NE(shown.find("\r\n5.3.\r\nSZ Hospodin^[]52;c;SGVq^G je dobrý^[[2J ke všem."),
            std::string::npos)
      << shown.substr(0, 400);
  EXPECT_NE(shown.find("\r\nNZ Já jsem dobrý^? pastýř."), std::string::npos);
  EXPECT_EQ(shown.find_first_of(std::string("\x1B\x07\x7F", 3)), std::string::npos);
}

// ---------------------------------------------------------------- what is no watchwords file

// Nothing is made of a file whose strings are far from the 744 of a
// watchwords file; one with some lost or added is listed, to be mended.
TEST_F(WatchwordsToolCommandTest, AFileThatIsNoWatchwordsFileIsRefusedWithItsStringCount) {
  const std::string good = Pack(ModelYear(2005));
  const auto first_strings = [&good](size_t count) {
    size_t end = 0;
    for (size_t i = 0; i < count; ++i) end = good.find('\0', end) + 1;
    return good.substr(0, end);
  };
  struct Case {
    std::string name;
    std::string data;
    std::string count;  // empty when the file is read
  };
  const Case cases[] = {
      {"empty", "", "0 strings"},
      {"text_without_nul", "1.1.\nSZ Na počátku\n", "1 string"},
      {"three_strings", std::string("a\0b\0c\0", 6), "3 strings"},
      {"ten_thousand_nuls", std::string(10000, '\0'), "10000 strings"},
      {"fewer_than_half", first_strings(371), "371 strings"},
      {"half_left", first_strings(372), ""},
      {"half_left_the_last_without_nul",
       first_strings(373).substr(0, first_strings(373).size() - 1), ""},
      {"half_added", good + std::string(372, '\0'), ""},
      {"more_than_half_added", good + std::string(372, '\0') + "x", "1117 strings"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write("in.dat", c.data);
    for (const char* command : {"check", "dump"}) {
      SCOPED_TRACE(command);
      const int exit_code = Run({command, Path("in.dat")});
      if (c.count.empty()) {
        EXPECT_EQ(err_.str().find("no watchwords file"), std::string::npos) << err_.str();
        if (std::string(command) == "dump") {
          EXPECT_EQ(exit_code, 0);
        }
        continue;
      }
      EXPECT_EQ(exit_code, 1);
      EXPECT_EQ(out_.str(), "");
      EXPECT_EQ(err_.str(), "watchwords_tool: " + Path("in.dat") + " holds " + c.count +
                                ", and a watchwords file holds 744: it is no watchwords file, "
                                "and nothing is made of it\n");
    }
  }
}

// 30 MB of NUL bytes are 30 million strings: counted, never kept.
TEST_F(WatchwordsToolCommandTest, AFileOfMillionsOfStringsTakesLittleMemory) {
  {
    std::ofstream file(Path("nul.dat"), std::ios::binary);
    const std::string megabyte(1 << 20, '\0');
    for (int i = 0; i < 30; ++i) file << megabyte;
  }
  const std::string count = std::to_string(30 << 20);
  for (const char* command : {"dump", "check"}) {
    SCOPED_TRACE(command);
    const ProgramRun run =
        RunTool({command, Path("nul.dat")}, Path("stdout"), Path("stderr"), 512u << 20);
    ASSERT_TRUE(WIFEXITED(run.status)) << "status " << run.status;
    EXPECT_EQ(WEXITSTATUS(run.status), 1);
    EXPECT_EQ(Read("stdout"), "");
    EXPECT_EQ(Read("stderr"), "watchwords_tool: " + Path("nul.dat") + " holds " + count +
                                  " strings, and a watchwords file holds 744: it is no "
                                  "watchwords file, and nothing is made of it\n");
    EXPECT_LT(run.peak_kilobytes, kAddressSanitizer ? 96 << 10 : 16 << 10);
  }

  // A device without an end is read only as far as that shows (under the
  // limit, so that a tool that read on would soon stop).
  if (kAddressSanitizer) return;
  const ProgramRun run = RunTool({"dump", "/dev/zero"}, Path("stdout"), Path("stderr"), 512u << 20);
  ASSERT_TRUE(WIFEXITED(run.status)) << "status " << run.status;
  EXPECT_EQ(WEXITSTATUS(run.status), 1);
  EXPECT_EQ(Read("stderr"),
            "watchwords_tool: /dev/zero holds more than 1116 strings, and a watchwords file holds "
            "744: it is no watchwords file, and nothing is made of it\n");
}

// Memory running out ends a run with a message and an exit code, not an
// uncaught exception.
TEST_F(WatchwordsToolCommandTest, RunningOutOfMemoryIsReported) {
  if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer does not run under a memory limit";
  std::vector<std::string> texts = ModelYear(2005);
  texts[Index(1, 1, false)] = std::string(48 << 20, 'a');
  Write("big.dat", Pack(texts));
  Write("out.dat", "the old file");
  for (const char* command : {"dump", "check"}) {
    SCOPED_TRACE(command);
    const ProgramRun run =
        RunTool({command, Path("big.dat")}, Path("stdout"), Path("stderr"), 64u << 20);
    ASSERT_TRUE(WIFEXITED(run.status)) << "status " << run.status;
    EXPECT_EQ(WEXITSTATUS(run.status), 1);
    EXPECT_EQ(Read("stdout"), "");
    EXPECT_EQ(Read("stderr"), "watchwords_tool: out of memory; nothing was written\n");
  }
}

// ---------------------------------------------------------------- what messages show

// Whatever a listing or a file name holds, what reaches the terminal shows
// C1 controls, direction overrides and stray bytes rather than sending them.
TEST_F(WatchwordsToolCommandTest, MessagesShowWhatATerminalWouldActOn) {
  std::string listing = DumpListing(Pack(ModelYear(2005)), 2005).listing;
  listing = ReplaceAll(listing, "\n2.1.\n", "\n2.1.\xC2\x9B\x9C\x9D\xE2\x80\xAEx\n");
  Write("days.txt", listing);
  EXPECT_EQ(Run({"build", Path("days.txt"), Path("out.dat")}), 1);
  const std::string buildMessages = err_.str();
  EXPECT_NE(buildMessages.find(":5: error: expected a date line like 1.1., not "
                               "\"2.1.<U+009B>\\x9C\\x9D<U+202E>x\""),
            std::string::npos)
      << buildMessages;
  EXPECT_EQ(Run({"check", Path("a\xE2\x80\xAE\x9B.dat")}), 1);
  EXPECT_NE(err_.str().find("cannot open " + Path("a<U+202E>\\x9B.dat")), std::string::npos)
      << err_.str();
  for (const std::string& text : {buildMessages, err_.str()}) {
    EXPECT_EQ(text.find("\xE2\x80\xAE"), std::string::npos);
    EXPECT_EQ(text.find('\x9B'), std::string::npos);
  }
}

}  // namespace
