// The run's one shared record and the types every part of the program uses
// (its date, EffectiveDate, is the clock's reading too: platform.h).
#pragma once

#include <cstdint>

#include "edition.h"
#include "platform.h"
#include "text.h"

struct RunState {
  EffectiveDate Date;
  WindowHandle OwnerWindow = 0;  // owns the message boxes; 0 = none
  bool OneBoxMode = false;       // both texts of the day in one box
  Text ParameterLine;            // the date words, each after one blank
};
