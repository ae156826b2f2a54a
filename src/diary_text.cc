#include "diary_text.h"

#include <cstring>

#include "code_page.h"
#include "text.h"

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The Windows-1250 byte of a character read from UTF-8: "?" for one the
// code page lacks. The undefined byte values come back from their control
// characters.
char ByteFromUtf8(char32_t c) {
  if (c >= 0x80 && c <= 0xFF && Cp1250Character(static_cast<uint8_t>(c)) == 0xFFFD) {
    return static_cast<char>(c);
  }
  const int byte = Cp1250ByteOf(c);
  return byte < 0 ? '?' : static_cast<char>(byte);
}

}  // namespace

size_t TextDecoder::Decide(std::string_view in, size_t at, bool end) {
  if (at == 0) {
    const size_t n = in.size() < kByteOrderMark.size() ? in.size() : kByteOrderMark.size();
    if (Slice(in, 0, n) == Slice(kByteOrderMark, 0, n)) {
      if (n == kByteOrderMark.size()) {
        kind_ = Kind::Utf8;
        return n;  // skipped
      }
      if (!end) return std::string_view::npos;
    }
  }
  // The stretch judged runs from here, the first byte above 0x7F, over the
  // whole look-ahead, wherever in the text it begins: a stretch cut short
  // by a fixed end would judge a text by its first character, or by a mere
  // piece of one. The byte after it is waited for too, to tell a sequence
  // cut by the stretch's end from one cut by the text's.
  const size_t stretch = lookAhead_;
  if (in.size() <= stretch && !end) return std::string_view::npos;
  const bool cutByStretch = in.size() > stretch;
  const std::string_view judged = Slice(in, 0, stretch);
  kind_ = Kind::Utf8;
  for (size_t pos = 0; pos < judged.size();) {
    if (static_cast<uint8_t>(judged[pos]) < 0x80) {
      ++pos;
      continue;
    }
    const Utf8Sequence sequence = ReadUtf8Sequence(Slice(judged, pos));
    if (sequence.Incomplete && cutByStretch) break;
    if (!sequence.WellFormed) {
      kind_ = Kind::Cp1250;
      break;
    }
    pos += sequence.Length;
  }
  return 0;
}

size_t TextDecoder::Convert(std::string_view in, bool end, char* out, size_t room,
                            size_t* written) {
  size_t taken = 0, put = 0;
  while (taken < in.size() && put < room) {
    const auto byte = static_cast<uint8_t>(in[taken]);
    if (byte < 0x80 || kind_ == Kind::Cp1250) {
      out[put++] = in[taken++];
      continue;
    }
    if (kind_ == Kind::Undecided) {
      const size_t skipped = Decide(Slice(in, taken), taken_ + taken, end);
      if (skipped == std::string_view::npos) break;  // the decision needs more bytes
      taken += skipped;
      continue;  // the byte once more, now that the kind is known
    }
    const Utf8Sequence sequence = ReadUtf8Sequence(Slice(in, taken));
    if (sequence.Incomplete && !end) break;
    out[put++] = sequence.WellFormed ? ByteFromUtf8(sequence.Value) : '?';
    taken += sequence.Length;
  }
  taken_ += taken;
  *written = put;
  return taken;
}

uint32_t DiaryTextReader::Read(char* buffer, uint32_t size, uint32_t* got) {
  *got = 0;
  for (;;) {
    size_t written = 0;
    start_ += decoder_.Convert(std::string_view(buffer_ + start_, end_ - start_), atEnd_,
                               buffer + *got, size - *got, &written);
    *got += static_cast<uint32_t>(written);
    // What is converted goes to the caller before the file is read again.
    if (*got > 0 || atEnd_ || size == 0) return 0;
    // The few bytes left wait for those that complete them.
    std::memmove(buffer_, buffer_ + start_, end_ - start_);
    end_ -= start_;
    start_ = 0;
    uint32_t read = 0;
    const size_t room = kBufferSize - end_;
    const uint32_t error = source_.ReadBytes(
        buffer_ + end_, room < kReadSize ? static_cast<uint32_t>(room) : kReadSize, &read);
    if (error != 0) return error;
    if (read == 0) atEnd_ = true;
    end_ += read;
  }
}
