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

namespace watchwords {

struct DumpResult {
  std::string listing;
  // What the editor must know about a file that is not in order, or about
  // texts the listing cannot show exactly as the file holds them.
  std::vector<std::string> warnings;
};

// The listing of a file's bytes. Nothing is dropped: a text in a slot whose
// date does not exist gets a block of that date, and strings past the 744th
// come last as comments.
DumpResult DumpListing(std::string_view data, int year);

struct BuildResult {
  std::string data;  // the file's bytes; valid only when `faults` is empty
  // Everything that is wrong, each as "NAME:LINE: ...", in line order.
  std::vector<std::string> faults;
};

// The file a listing describes, refused for anything the file check would
// refuse. `name` is the listing's name for the messages.
BuildResult BuildFromListing(std::string_view listing, int year, std::string_view name);

}  // namespace watchwords
