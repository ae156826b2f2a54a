// Decimal digits of a number, written into a caller's buffer: the lowest
// of the shared ground, so that the text type and the failure report, which
// must allocate nothing, both write their numbers with it.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes the decimal digits of `value` (no sign, no leading zeros, "0" for
// 0) to `out`, which has room for ten, and returns how many there are.
size_t PutDecimal(char* out, uint32_t value);
