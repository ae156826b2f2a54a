#include "fatal_failure.h"

#include <cstddef>

#include "decimal.h"

namespace {

Platform* g_platform = nullptr;

// A box holds at most this many characters; a longer report goes on in a
// further box of the same kind.
constexpr size_t kBoxCapacity = 1024;

// The failure report: gathers its lines into boxes of at most kBoxCapacity
// characters, in a fixed buffer, so nothing is allocated on this path.
class FailureReport {
 public:
  explicit FailureReport(Platform& platform) : platform_(platform) {}

  void Line(const char* text, size_t size) {
    if (size_ + size > kBoxCapacity) Flush();
    for (size_t i = 0; i < size && size_ < kBoxCapacity; ++i) buffer_[size_++] = text[i];
  }

  void Flush() {
    if (size_ == 0) return;
    buffer_[size_] = '\0';
    platform_.ShowBox(0, buffer_, "Error", kBoxOk);
    size_ = 0;
  }

 private:
  Platform& platform_;
  char buffer_[kBoxCapacity + 1];
  size_t size_ = 0;
};

size_t PutHex8(char* out, uint32_t value) {
  static const char kDigits[] = "0123456789ABCDEF";
  for (int i = 7; i >= 0; --i) {
    out[i] = kDigits[value & 0xF];
    value >>= 4;
  }
  return 8;
}

size_t PutText(char* out, const char* text) {
  size_t n = 0;
  while (text[n] != '\0') {
    out[n] = text[n];
    ++n;
  }
  return n;
}

// An address inside the program's image as if the image stood at its
// preferred base, so that it can be looked up in the map file; an address
// elsewhere (another module, or none at all) is given unchanged.
uint32_t MapFileAddress(const ImagePlacement& image, uint32_t address) {
  uint32_t offset = address - image.LoadBase;
  return offset < image.Size ? image.PreferredBase + offset : address;
}

size_t PutAddressLine(char* out, uint32_t address) {
  size_t n = PutText(out, "  0x");
  n += PutHex8(out + n, address);
  return n + PutText(out + n, "\r\n");
}

}  // namespace

uint32_t IoFailureNumber(uint32_t code) {
  if (code >= 19 && code <= 31) return code + 131;
  if (code == 32) return 5;  // a sharing violation reads as access denied
  return code;
}

uint32_t ExceptionFailureNumber(uint32_t exceptionCode) {
  switch (exceptionCode) {
    case 0xC0000005:  // access violation
    case 0xC000008D:  // floating-point denormal operand
      return 216;
    case 0xC00000FD:  // stack overflow
      return 202;
    case 0xC0000094:  // integer divide by zero
    case 0xC000008E:  // floating-point divide by zero
      return 200;
    case 0xC0000095:  // integer overflow
      return 215;
    case 0xC000008C:  // array bounds exceeded
      return 201;
    case 0xC0000090:  // floating-point invalid operation
    case 0xC0000092:  // floating-point stack check
      return 207;
    case 0xC0000091:  // floating-point overflow
      return 205;
    case 0xC0000093:  // floating-point underflow
      return 206;
    case 0x80000004:  // single step
    case 0xC0000006:  // in-page error
    case 0xC000001D:  // illegal instruction
    case 0xC0000096:  // privileged instruction
      return 217;
    default:
      return 0;
  }
}

void RegisterFailurePlatform(Platform* platform) { g_platform = platform; }

void ReportFatalFailure(Platform& platform, uint32_t number, const FailurePlace& place) {
  FailureReport report(platform);
  ImagePlacement image = platform.ReadImagePlacement();
  uint32_t address = MapFileAddress(image, place.Address);
  char line[64];
  size_t n = PutText(line, "Runtime error ");
  n += PutDecimal(line + n, number);
  n += PutText(line + n, " at 0x");
  n += PutHex8(line + n, address);
  n += PutText(line + n, "\r\n");
  report.Line(line, n);
  report.Line(line, PutAddressLine(line, address));
  size_t callers =
      place.CallerCount < FailurePlace::kMaxCallers ? place.CallerCount : FailurePlace::kMaxCallers;
  for (size_t i = 0; i < callers; ++i) {
    report.Line(line, PutAddressLine(line, MapFileAddress(image, place.Callers[i])));
  }
  report.Line("\r\n", 2);
  report.Flush();
  platform.EndProcess(number & 0xFF);
  __builtin_trap();  // no platform returns from ending the process
}

void FailFatally(uint32_t number) {
  // With no platform registered nothing can be shown; there is no run yet
  // that could go on either.
  if (g_platform == nullptr) __builtin_trap();
  FailurePlace place;
  g_platform->LocateFailure(&place);
  ReportFatalFailure(*g_platform, number, place);
}
