// Text as Linux writes it, for a program whose logic works in Windows-1250.
//
// On Linux the diary and the command line are usually UTF-8, but a diary
// brought from Windows holds Windows-1250 bytes. The two agree below 0x80,
// so a text is judged at its first byte above 0x7F: it is UTF-8 when it
// begins with a UTF-8 byte-order mark (which is skipped) or when that byte
// starts a well-formed UTF-8 sequence, and Windows-1250 otherwise. UTF-8 is
// converted to Windows-1250 as it is read; a character the code page lacks,
// and any malformed byte after the decision, becomes "?".
//
// The five byte values Windows-1250 leaves undefined go both ways as the
// control characters of the same number (U+0081 ...), as in the code page
// table of Windows itself, so that every byte string survives being passed
// on in UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Judges and converts one text piece by piece, as its bytes come.
class LinuxTextDecoder {
 public:
  enum class Kind { Undecided, Utf8, Cp1250 };

  // Converts from the front of `in`, writing at most `room` bytes to `out`
  // (never more than it takes from `in`), and returns how many bytes of
  // `in` it took; *written tells how many it wrote. Unless `end` says that
  // nothing follows `in`, it stops before a sequence that the bytes still to
  // come may complete, so the caller passes those bytes again with more.
  size_t Convert(std::string_view in, bool end, char* out, size_t room, size_t* written);

  Kind kind() const { return kind_; }

 private:
  size_t Decide(std::string_view in, bool end);

  Kind kind_ = Kind::Undecided;
  bool atStart_ = true;  // nothing taken yet, so a byte-order mark may follow
};

// A word of the command line, judged by itself, in Windows-1250.
std::string WordFromLinux(std::string_view word);

// A Windows-1250 word in UTF-8, which WordFromLinux turns back into exactly
// the same bytes.
std::string WordForLinux(std::string_view cp1250);

// The command line a Windows program would get for these arguments, each
// judged by itself and converted to Windows-1250: the words joined by
// blanks, a word quoted where the program's own splitting would otherwise
// take it apart.
std::string CommandLineFromArguments(int argc, const char* const* argv);

// Where a LinuxTextReader gets its bytes: up to `size` of them, 0 at the
// end. Returns 0, or the system's error code when the read failed.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual uint32_t ReadBytes(char* buffer, uint32_t size, uint32_t* got) = 0;
};

// Reads a text file as Windows-1250, converting a UTF-8 one while it is
// read: through a buffer of 256 bytes, so that a file of any size takes no
// more memory than that.
class LinuxTextReader {
 public:
  explicit LinuxTextReader(ByteSource& source) : source_(source) {}

  // Up to `size` bytes of the converted text; 0 bytes at its end. Returns
  // 0, or the error code of a read of the file that failed.
  uint32_t Read(char* buffer, uint32_t size, uint32_t* got);

 private:
  static constexpr size_t kBufferSize = 256;

  ByteSource& source_;
  LinuxTextDecoder decoder_;
  char buffer_[kBufferSize];
  size_t start_ = 0;  // the bytes from start_ to end_ are read, not yet taken
  size_t end_ = 0;
  bool atEnd_ = false;
};
