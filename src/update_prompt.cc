#include "update_prompt.h"

#include <cstdint>

// "Webovou stránku programu se bohužel nepovedlo otevřít…"
const char* const PageOpenFailure =
    "Webovou str\xE1"
    "nku programu se bohu\x9E"
    "el nepovedlo otev\xF8\xEDt\x85";

namespace {

// "Tato verze programu obsahuje pouze texty pro rok 2005. Podívejte se prosím na stránku ",
// with the edition's year.
const char* const kQuestionOpening =
    "Tato verze programu obsahuje pouze texty pro rok " KX_CONTENT_YEAR_TEXT
    ". "
    "Pod\xEDvejte se pros\xEDm na str\xE1nku ";
// " po aktuálnější verzi…", two carriage returns, "Mám zkusit stránku rovnou otevřít?"
const char* const kQuestionClosing =
    " po aktu\xE1ln\xEC"
    "j\x9A\xED verzi\x85"
    "\r\r"
    "M\xE1m zkusit str\xE1nku rovnou otev\xF8\xEDt?";

}  // namespace

Text UpdateQuestion() {
  Text question = kQuestionOpening;
  question.Append(HomePageAddress);
  question.Append(kQuestionClosing);
  return question;
}

void OfferUpdate(const RunState& state, Platform& platform) {
  Text question = UpdateQuestion();
  int answer = platform.ShowBox(state.OwnerWindow, question.c_str(), ProgramCaption,
                                kBoxYesNo | kBoxIconQuestion);
  if (answer != kAnswerYes) return;
  // The shell gets no owner window, whatever owns the boxes.
  intptr_t opened = platform.OpenAddress(DownloadAddress);
  if (opened <= 32)
    platform.ShowBox(state.OwnerWindow, PageOpenFailure, ProgramCaption, kBoxIconWarning);
}
