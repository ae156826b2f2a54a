// Case of ASCII letters, the only case the program ever folds: file names
// as Windows compares them, the diary's weekday codes, the keys of a
// version block. Bytes above 0x7F are left as they are.
#pragma once

constexpr char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
