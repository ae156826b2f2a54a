#include "console_linux_text.h"

#include <cstring>

#include "text_encoding.h"

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// What stands at the front of a text that begins with a byte above 0x7F.
struct Sequence {
  bool WellFormed = false;
  // The bytes ran out before the sequence could be judged.
  bool Incomplete = false;
  // A well-formed sequence's length; else the bytes to replace by one "?":
  // the lead byte and the continuation bytes that fit it, so that a byte
  // which cannot belong to the sequence, a line end above all, is never
  // swallowed.
  size_t Length = 1;
  char32_t Value = 0;
};

Sequence ReadSequence(std::string_view in) {
  const auto lead = static_cast<uint8_t>(in[0]);
  Sequence sequence;
  size_t length = 0;
  // The second byte's range rules out overlong forms, surrogates and values
  // above U+10FFFF; every later byte is 0x80 to 0xBF.
  uint8_t low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return sequence;  // a continuation byte without a lead, or C0, C1, F5..FF
  }
  char32_t value = lead & (0x7Fu >> length);
  for (size_t i = 1; i < length; ++i) {
    sequence.Length = i;
    if (i >= in.size()) {
      sequence.Incomplete = true;
      return sequence;
    }
    const auto next = static_cast<uint8_t>(in[i]);
    if (next < low || next > high) return sequence;
    low = 0x80;
    high = 0xBF;
    value = (value << 6) | (next & 0x3Fu);
  }
  sequence.WellFormed = true;
  sequence.Length = length;
  sequence.Value = value;
  return sequence;
}

// The Windows-1250 byte of a character read from UTF-8: "?" for one the
// code page lacks. The undefined byte values come back from their control
// characters.
char ByteFromLinux(char32_t c) {
  if (c == 0x81 || c == 0x83 || c == 0x88 || c == 0x90 || c == 0x98) {
    return static_cast<char>(c);
  }
  const int byte = Cp1250ByteOf(c);
  return byte < 0 ? '?' : static_cast<char>(byte);
}

}  // namespace

size_t LinuxTextDecoder::Decide(std::string_view in, bool end) {
  if (atStart_) {
    const size_t n = in.size() < kByteOrderMark.size() ? in.size() : kByteOrderMark.size();
    if (in.substr(0, n) == kByteOrderMark.substr(0, n)) {
      if (n == kByteOrderMark.size()) {
        kind_ = Kind::Utf8;
        atStart_ = false;
        return n;  // skipped
      }
      if (!end) return std::string_view::npos;
    }
  }
  const Sequence sequence = ReadSequence(in);
  if (sequence.Incomplete && !end) return std::string_view::npos;
  kind_ = sequence.WellFormed ? Kind::Utf8 : Kind::Cp1250;
  return 0;
}

size_t LinuxTextDecoder::Convert(std::string_view in, bool end, char* out, size_t room,
                                 size_t* written) {
  size_t taken = 0, put = 0;
  while (taken < in.size() && put < room) {
    const auto byte = static_cast<uint8_t>(in[taken]);
    if (byte < 0x80 || kind_ == Kind::Cp1250) {
      out[put++] = in[taken++];
      atStart_ = false;
      continue;
    }
    if (kind_ == Kind::Undecided) {
      const size_t skipped = Decide(in.substr(taken), end);
      if (skipped == std::string_view::npos) break;  // the decision needs more bytes
      taken += skipped;
      atStart_ = false;
      continue;  // the byte once more, now that the kind is known
    }
    const Sequence sequence = ReadSequence(in.substr(taken));
    if (sequence.Incomplete && !end) break;
    out[put++] = sequence.WellFormed ? ByteFromLinux(sequence.Value) : '?';
    taken += sequence.Length;
  }
  *written = put;
  return taken;
}

std::string WordFromLinux(std::string_view word) {
  std::string converted(word.size(), '\0');
  LinuxTextDecoder decoder;
  size_t written = 0;
  decoder.Convert(word, true, converted.data(), converted.size(), &written);
  converted.resize(written);
  return converted;
}

std::string WordForLinux(std::string_view cp1250) {
  std::string utf8;
  utf8.reserve(cp1250.size() * 2);
  for (char byte : cp1250) {
    const auto b = static_cast<uint8_t>(byte);
    const char32_t c = Cp1250Character(b);
    AppendUtf8(utf8, c == 0xFFFD ? char32_t{b} : c);
  }
  return utf8;
}

std::string CommandLineFromArguments(int argc, const char* const* argv) {
  std::string line;
  for (int i = 0; i < argc; ++i) {
    // The program's own name is dropped by the splitting anyway.
    const std::string word = i == 0 ? std::string(argv[i]) : WordFromLinux(argv[i]);
    if (i > 0) line += ' ';
    const bool plain = !word.empty() && word.find_first_of(" \t\r") == std::string::npos &&
                       word[0] != '"' && word[0] != '\'';
    if (plain) {
      line += word;
    } else if (word.find('"') == std::string::npos) {
      line += '"' + word + '"';
    } else {
      line += '\'' + word + '\'';
    }
  }
  return line;
}

uint32_t LinuxTextReader::Read(char* buffer, uint32_t size, uint32_t* got) {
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
    const uint32_t error =
        source_.ReadBytes(buffer_ + end_, static_cast<uint32_t>(kBufferSize - end_), &read);
    if (error != 0) return error;
    if (read == 0) atEnd_ = true;
    end_ += read;
  }
}
