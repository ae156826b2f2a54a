// The run's one shared record and the types every part of the program uses.
#pragma once

#include <cstdint>

#include "edition.h"
#include "platform.h"
#include "text.h"

// The date a run works with. All four fields come from the local clock; a
// date on the command line replaces Day, Month and Year but never Weekday.
struct EffectiveDate {
  uint16_t Year = 0;
  uint16_t Month = 0;
  uint16_t Day = 0;
  uint16_t Weekday = 0;  // 0 = Sunday ... 6 = Saturday
};

struct RunState {
  EffectiveDate Date;
  WindowHandle OwnerWindow = 0;  // owns the message boxes; 0 = none
  bool OneBoxMode = false;       // both texts of the day in one box
  Text ParameterLine;            // the date words, each after one blank
};
