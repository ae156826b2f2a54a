// The display of the day's two watchwords.
#pragma once

#include "platform.h"
#include "run_state.h"
#include "text.h"

// The date part of the captions: "7.3." for the clock's date, "7.3.2005"
// when the command line gave the date.
Text DateCaption(const RunState& state);

// Shows the texts of the run's date: two boxes, captioned "Tavra <date> SZ"
// and "Tavra <date> NZ", or one box in OneBoxMode.
void ShowDayTexts(const RunState& state, Platform& platform);
