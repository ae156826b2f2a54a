// The diary's text as the program reads it: Windows-1250, whichever of the
// two encodings the user's editor saved it in.
//
// Older editors save the diary in Windows-1250, today's Notepad and Linux
// editors in UTF-8. The two agree below 0x80, and a few pairs of
// Windows-1250 letters ("Úž" is 0xDA 0x9E) happen to be well-formed UTF-8
// too, so a text is judged over a stretch of it: it is UTF-8 when it begins
// with a UTF-8 byte-order mark (which is skipped), or when every byte above
// 0x7F in the 4 KB that begin at its first such byte belongs to a
// well-formed UTF-8 sequence; otherwise it is Windows-1250, and its bytes
// pass unchanged. The stretch is that long wherever its first byte stands,
// so that a letter near the 4 KB mark is judged with the text after it,
// never alone. A sequence that the end of the stretch cuts in two does not
// count against UTF-8. UTF-8 is converted to Windows-1250 as it is read; a
// character the code page lacks, and any malformed byte after the stretch
// judged, becomes "?".
//
// The five byte values Windows-1250 leaves undefined come back from the
// control characters of the same number (U+0081 ...), as in the code page
// table of Windows itself, so that every byte string survives being passed
// on in UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Judges and converts one text piece by piece, as its bytes come.
class TextDecoder {
 public:
  enum class Kind { Undecided, Utf8, Cp1250 };

  // How much of a file is judged: 4 KB from its first byte above 0x7F.
  static constexpr size_t kFileLookAhead = 4096;

  // A decoder that judges `lookAhead` bytes of the text (at least 1) from
  // its first byte above 0x7F.
  explicit TextDecoder(size_t lookAhead = kFileLookAhead)
      : lookAhead_(lookAhead == 0 ? 1 : lookAhead) {}

  // Converts from the front of `in`, writing at most `room` bytes to `out`
  // (never more than it takes from `in`), and returns how many bytes of
  // `in` it took; *written tells how many it wrote. Unless `end` says that
  // nothing follows `in`, it stops before a sequence that the bytes still to
  // come may complete, and, while the text is not judged yet, at its first
  // byte above 0x7F until `in` holds the stretch judged and one byte more;
  // the caller passes those bytes again with more.
  size_t Convert(std::string_view in, bool end, char* out, size_t room, size_t* written);

  Kind kind() const { return kind_; }

 private:
  size_t Decide(std::string_view in, size_t at, bool end);

  size_t lookAhead_;
  Kind kind_ = Kind::Undecided;
  size_t taken_ = 0;  // how many bytes of the text were taken before
};

// Where a DiaryTextReader gets its bytes: up to `size` of them, 0 at the
// end. Returns 0, or the system's error code when the read failed.
// Never deleted through this base, so that no host needs the C++ runtime's
// operator delete for it.
class ByteSource {
 public:
  virtual uint32_t ReadBytes(char* buffer, uint32_t size, uint32_t* got) = 0;

 protected:
  ~ByteSource() = default;
};

// Reads a text file as Windows-1250, converting a UTF-8 one while it is
// read: 256 bytes a read, into a buffer that holds the stretch judged, so
// that a file of any size takes no more memory than that.
class DiaryTextReader {
 public:
  // `lookAhead`, the stretch judged, is at most the file's 4 KB.
  explicit DiaryTextReader(ByteSource& source, size_t lookAhead = TextDecoder::kFileLookAhead)
      : source_(source),
        decoder_(lookAhead < TextDecoder::kFileLookAhead ? lookAhead
                                                         : TextDecoder::kFileLookAhead) {}

  // Up to `size` bytes of the converted text; 0 bytes at its end. Returns
  // 0, or the error code of a read of the file that failed.
  uint32_t Read(char* buffer, uint32_t size, uint32_t* got);

 private:
  static constexpr uint32_t kReadSize = 256;
  // The stretch judged and the byte after it, which tells whether a
  // sequence at its end is cut by the stretch's end or by the file's.
  static constexpr size_t kBufferSize = TextDecoder::kFileLookAhead + 1;

  ByteSource& source_;
  TextDecoder decoder_;
  char buffer_[kBufferSize];
  size_t start_ = 0;  // the bytes from start_ to end_ are read, not yet taken
  size_t end_ = 0;
  bool atEnd_ = false;
};
