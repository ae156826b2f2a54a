// The transcript of a run: what the robot saw, each mismatch with what the
// case expected, and the verdict.
#ifndef KORVANA_TESTS_WINE_TRANSCRIPT_H_
#define KORVANA_TESTS_WINE_TRANSCRIPT_H_

#include <windows.h>

#include <string>

#include "case_file.h"
#include "robot_basics.h"
#include "text_pattern.h"
#include "window_automation.h"

namespace robot {

// Windows-1250 bytes for the transcript: UTF-8, with line breaks, tabs,
// backslashes and the bytes that are no character written as escapes.
std::string Shown(const Bytes& bytes);

class Transcript {
 public:
  void Line(const std::string& text) { text_ += text + "\n"; }
  void Mismatch(const std::string& what, const std::string& expected, const std::string& observed) {
    ok_ = false;
    Line("  !! " + what + " differs");
    Line("     expected: " + expected);
    Line("     observed: " + observed);
  }
  void Problem(const std::string& text) {
    ok_ = false;
    Line("  !! " + text);
  }
  bool ok() const { return ok_; }
  void Print() const;

 private:
  std::string text_;
  bool ok_ = true;
};

// Writes down the box as seen, and how it differs from the expected one.
void CompareBox(const ExpectedBox& expected, const SeenBox& seen, const CodeRange& code,
                Transcript& out);

}  // namespace robot

#endif  // KORVANA_TESTS_WINE_TRANSCRIPT_H_
