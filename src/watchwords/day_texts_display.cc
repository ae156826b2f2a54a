#include "day_texts_display.h"

#include "watchword_table.h"

Text DateCaption(const RunState& state) {
  Text caption;
  AppendDecimal(caption, state.Date.Day);
  caption.Append('.');
  AppendDecimal(caption, state.Date.Month);
  caption.Append('.');
  if (!state.ParameterLine.empty()) AppendDecimal(caption, state.Date.Year);
  return caption;
}

void ShowDayTexts(const RunState& state, Platform& platform) {
  Text caption = "Tavra ";
  caption.Append(DateCaption(state).view());
  DayTexts texts = LoadDayTexts(state.Date.Month, state.Date.Day);
  if (state.OneBoxMode) {
    // Two carriage returns without a line feed: the box shows them as a
    // paragraph break.
    Text both = texts.OldTestamentText;
    both.Append("\r\r");
    both.Append(texts.NewTestamentText.view());
    platform.ShowBox(state.OwnerWindow, both.c_str(), caption.c_str(), kBoxOk);
    return;
  }
  Text first = caption;
  first.Append(" SZ");
  platform.ShowBox(state.OwnerWindow, texts.OldTestamentText.c_str(), first.c_str(), kBoxOk);
  Text second = caption;
  second.Append(" NZ");
  platform.ShowBox(state.OwnerWindow, texts.NewTestamentText.c_str(), second.c_str(), kBoxOk);
}
