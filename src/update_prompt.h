// The prompt to fetch a newer edition from the program's web page.
#pragma once

#include "platform.h"
#include "run_state.h"
#include "text.h"

// The program's web page, fixed when the program is built.
#ifndef KX_HOME_PAGE_ADDRESS
#error "KX_HOME_PAGE_ADDRESS must be set by the build"
#endif
inline constexpr const char* HomePageAddress = KX_HOME_PAGE_ADDRESS;
inline constexpr const char* DownloadAddress = KX_HOME_PAGE_ADDRESS "#download";

// The question box's text: the edition holds its year only, the page, the offer.
Text UpdateQuestion();
// The warning box's text when the page could not be opened.
extern const char* const PageOpenFailure;

// Asks whether to open the web page and opens its download section on Yes.
void OfferUpdate(const RunState& state, Platform& platform);
