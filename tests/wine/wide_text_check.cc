// Checks the boxes' wide texts (src/win32/wide_text.cc) at the edge of the
// fixed buffer: a text that fits (with its terminating zero) is converted
// in the buffer, one that does not goes to the heap, and nothing is ever
// written past the buffer's end, which guard characters behind it watch.
// Prints one line per case; exit code 0 when all hold.
#include <windows.h>

#include <cstdio>
#include <string>

#include "wide_text.h"

namespace {

constexpr size_t kFixed = 1280;
constexpr WCHAR kGuard = 0xBEEF;

struct GuardedBuffer {
  WCHAR Fixed[kFixed];
  WCHAR Guard[8];
};

// LENGTH bytes of Windows-1250, "š" (0x9A, U+0161) every seventh.
std::string Sample(size_t length) {
  std::string text;
  for (size_t i = 0; i < length; ++i) text += i % 7 == 6 ? '\x9A' : static_cast<char>('a' + i % 26);
  return text;
}

bool Check(size_t length, bool inFixed) {
  GuardedBuffer buffer;
  for (WCHAR& c : buffer.Fixed) c = L'#';
  for (WCHAR& c : buffer.Guard) c = kGuard;
  std::string text = Sample(length);
  bool ok = true;
  std::string problems;
  {
    WideText wide(text.c_str(), buffer.Fixed, kFixed);
    if (wide.get() == nullptr) {
      ok = false;
      problems += " not converted;";
    } else {
      if ((wide.get() == buffer.Fixed) != inFixed) {
        ok = false;
        problems += inFixed ? " not in the fixed buffer;" : " in the fixed buffer;";
      }
      for (size_t i = 0; i <= length; ++i) {
        WCHAR expected = i == length ? L'\0' : text[i] == '\x9A' ? WCHAR{0x0161} : WCHAR(text[i]);
        if (wide.get()[i] != expected) {
          ok = false;
          problems += " character " + std::to_string(i) + " differs;";
          break;
        }
      }
    }
  }
  for (WCHAR c : buffer.Guard) {
    if (c != kGuard) {
      ok = false;
      problems += " written past the fixed buffer;";
      break;
    }
  }
  std::printf("%s: %zu bytes%s\n", ok ? "ok" : "FAILED", length, problems.c_str());
  return ok;
}

}  // namespace

int main() {
  bool ok = true;
  // The failure report's longest box, the longest that fits, the shortest
  // that does not, and one more.
  ok &= Check(1024, true);
  ok &= Check(kFixed - 1, true);
  ok &= Check(kFixed, false);
  ok &= Check(kFixed + 1, false);
  ok &= Check(0, true);
  return ok ? 0 : 1;
}
