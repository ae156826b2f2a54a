#include "update_prompt.h"

#include <cstdint>

// The program's texts are Windows-1250 bytes, written as escapes so that
// the source stays ASCII (a check of the native suite holds it so); the
// tests' expected_texts.h shows each as it reads.

const char* const PageOpenFailure =
    "Webovou str\xE1"
    "nku programu se bohu\x9E"
    "el nepovedlo otev\xF8\xEDt\x85";

namespace {

// The question before the page's address, with the edition's year.
const char* const kQuestionOpening =
    "Tato verze programu obsahuje pouze texty pro rok " KX_CONTENT_YEAR_TEXT
    ". "
    "Pod\xEDvejte se pros\xEDm na str\xE1nku ";
// After the address: the request, two carriage returns, the offer.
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
