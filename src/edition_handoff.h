// The hand-off of a run for another year to that year's edition.
#pragma once

#include <cstdint>
#include <string_view>

#include "command_line.h"
#include "platform.h"
#include "run_state.h"
#include "text.h"

// The longest path of an edition that is tried.
constexpr size_t kMaxEditionPath = 255;

// The file name of the edition of `year`, for a year above 2000: "KX.EXE"
// for 2001, else "KX", the decimal year - 2000 and ".EXE": the name the
// build gives the edition's program (cmake/edition.cmake), which a test of
// the console host's suite checks this against.
Text EditionExeName(uint16_t year);

// The folder part of a path: up to and including its last ':' or '\'; empty
// when it holds neither. A '/' is no separator.
std::string_view ExtractFolder(std::string_view path);

// The edition of `year` in the folder of `ownPath`. False when that path
// would be longer than kMaxEditionPath: cut, it could name another file.
bool EditionPath(std::string_view ownPath, uint16_t year, Text* path);

// Starts the edition of the run's year from the program's own folder with
// the run's date words. True when its process was created.
bool LaunchOtherEdition(const RunState& state, const ArgumentList& arguments, Platform& platform);
