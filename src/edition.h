// The edition: the one year whose texts this program carries, fixed when it
// is built. Its captions and its question name that year.
#pragma once

#include <cstdint>

#ifndef KX_CONTENT_YEAR
#error "KX_CONTENT_YEAR must be set by the build"
#endif
static_assert(KX_CONTENT_YEAR >= 2001 && KX_CONTENT_YEAR <= 65535,
              "an edition is made for a year from 2001 to 65535");

#define KX_EDITION_TEXT_(year) #year
#define KX_EDITION_TEXT(year) KX_EDITION_TEXT_(year)
// The year as decimal text, for texts put together at build time.
#define KX_CONTENT_YEAR_TEXT KX_EDITION_TEXT(KX_CONTENT_YEAR)

// The one year whose texts this edition carries.
constexpr uint16_t ContentYear = KX_CONTENT_YEAR;

// The caption of the boxes in which the program speaks for itself.
inline constexpr const char* ProgramCaption = "Korvana " KX_CONTENT_YEAR_TEXT;
