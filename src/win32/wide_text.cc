// The conversion of the boxes' texts from Windows-1250 to UTF-16 (see
// wide_text.h).
#include "wide_text.h"

#include <cstring>

namespace {

constexpr UINT kCodePage1250 = 1250;
// The longest text converted at all: its UTF-16 size must fit an int.
constexpr size_t kLongestText = 0x3FFFFFFE;

}  // namespace

WideText::WideText(const char* text, WCHAR* fixed, size_t fixedLength) {
  size_t length = std::strlen(text);
  if (length < fixedLength) {
    wide_ = fixed;
  } else if (length <= kLongestText) {
    heap_ = static_cast<WCHAR*>(HeapAlloc(GetProcessHeap(), 0, (length + 1) * sizeof(WCHAR)));
    wide_ = heap_;
  }
  if (wide_ == nullptr) return;
  int count = static_cast<int>(length + 1);
  if (MultiByteToWideChar(kCodePage1250, 0, text, count, wide_, count) != count) wide_ = nullptr;
}

WideText::~WideText() {
  if (heap_ != nullptr) HeapFree(GetProcessHeap(), 0, heap_);
}
