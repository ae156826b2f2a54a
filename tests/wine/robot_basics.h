// What every part of the UI robot shares: the bytes a box holds, and how a
// case that cannot be run is reported.
#ifndef KORVANA_TESTS_WINE_ROBOT_BASICS_H_
#define KORVANA_TESTS_WINE_ROBOT_BASICS_H_

#include <stdexcept>
#include <string>

namespace robot {

using Bytes = std::string;  // Windows-1250 bytes

// The case cannot be run (a bad case file, a missing file, a failed system
// call): the robot stops with status 2.
[[noreturn]] inline void Fail(const std::string& message) { throw std::runtime_error(message); }

}  // namespace robot

#endif  // KORVANA_TESTS_WINE_ROBOT_BASICS_H_
