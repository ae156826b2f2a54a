// The version block of a program file (the resource the system's version
// functions read), and the guard against handing a run to a copy of this
// very edition: IsThisEdition compares two blocks' ProductName and
// FileVersion, the two strings that res/edition.rc.in gives each edition.
//
// The bytes come from the host; nothing here trusts them. A block that
// does not hold together is read as far as it does and no further.
#pragma once

#include <cstddef>
#include <cstdint>

// A version block's bytes; Data is null when the file has none.
struct VersionBlockBytes {
  const unsigned char* Data = nullptr;
  size_t Size = 0;
};

// A string of a version block: UTF-16 code units, little-endian, without
// the terminating NULs the block may hold.
struct VersionString {
  const unsigned char* Units = nullptr;
  size_t Length = 0;  // in code units
};

// The string `name` (ASCII, any case, as the system's version functions
// look keys up) of the block's first language, as its Translation names it.
// False when the block has no such string.
bool FindVersionString(const VersionBlockBytes& block, const char* name, VersionString* value);

// The strings of two blocks that decide whether they are one edition.
inline constexpr const char* kEditionKeys[] = {"ProductName", "FileVersion"};

// True when `candidate` is the block of this very edition, whose own block
// is `own`: both of kEditionKeys are present in both and equal. A file
// without a block is no edition; without a block of its own to compare
// with, the program takes any candidate that has one as itself, and so
// never starts it.
bool IsThisEdition(const VersionBlockBytes& candidate, const VersionBlockBytes& own);
