// The editors' listing of watchwords.dat: UTF-8 text, one block per day:
//
//   1.1.
//   SZ <Old Testament text>
//   NZ <New Testament text>
//   <blank line>
//
// The no-break space of the references is U+00A0; lines starting with "#"
// are comments. Blocks come in date order, each real day of the year once.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "findings.h"

namespace watchwords {

struct DumpResult {
  std::string listing;
  // What the editor must know about a file that is not in order, or about
  // texts the listing cannot show exactly as the file holds them; all of
  // them warnings, as the listing is written all the same.
  std::vector<Finding> warnings;
};

// What a listing does with the control characters of a text (bytes below
// 0x20 and 0x7F), each of which gets a warning all the same.
enum class ControlCharacters {
  kKept,   // as they are, so that the listing builds the same file again
  kShown,  // in caret notation (^[, ^G, ^?), for a listing shown on a terminal
};

// The listing of a file's bytes. Nothing is dropped: a text in a slot whose
// date does not exist gets a block of that date, and strings past the 744th
// come last as comments.
DumpResult DumpListing(std::string_view data, int year,
                       ControlCharacters controls = ControlCharacters::kKept);

struct BuildResult {
  std::string data;  // the file's bytes; valid only when no finding is an error
  // Everything that is wrong, each placed at "NAME:LINE", in line order:
  // errors for a listing that describes no file or a file whose layout
  // check refuses, warnings for what check warns about.
  std::vector<Finding> findings;
};

// The file a listing describes. `name` is the listing's name for the
// messages.
BuildResult BuildFromListing(std::string_view listing, int year, std::string_view name);

}  // namespace watchwords
