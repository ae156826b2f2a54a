// The year's texts as data for the program's web page: JSON, in UTF-8,
//
//   {"year":2005,"months":[
//   [["<SZ text>","<NZ text>"],   one pair for each day of January,
//   ...],                         as many as the month has in that year,
//   ...]}
//
// so that months[M - 1][D - 1] is the pair of D.M. Each text is the string
// of watchwords.dat as the program's box shows it, converted to UTF-8 (the
// no-break space of a reference stays U+00A0).
#pragma once

#include <string>
#include <string_view>

namespace watchwords {

// The data of a file whose layout is sound for `year`; the caller checks it
// first.
std::string PageData(std::string_view data, int year);

// `text` as a JSON string, quotes included. "<", ">" and "&" are escaped as
// well, so that the data is also safe inside a page.
std::string JsonString(std::string_view utf8);

}  // namespace watchwords
