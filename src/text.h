// Text: a byte string (Windows-1250, one character per byte) of any length.
//
// The program's own string type. It allocates through ResizeBlock, so that
// memory running out anywhere is the fatal failure 203 rather than a crash,
// and it needs nothing from the C++ runtime library, which keeps the Windows
// executable small.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

class Text {
 public:
  Text() = default;
  Text(std::string_view bytes) { Append(bytes); }             // NOLINT: implicit on purpose
  Text(const char* bytes) : Text(std::string_view(bytes)) {}  // NOLINT
  Text(const Text& other) { Append(other.view()); }
  Text(Text&& other) noexcept;
  Text& operator=(const Text& other);
  Text& operator=(Text&& other) noexcept;
  ~Text();

  void Append(std::string_view bytes);
  void Append(char byte);
  void Clear() {
    size_ = 0;
    if (data_ != nullptr) data_[0] = '\0';
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Always terminated by a NUL after the last byte: "" for an empty text.
  const char* c_str() const { return data_ != nullptr ? data_ : ""; }
  std::string_view view() const { return std::string_view(c_str(), size_); }
  operator std::string_view() const { return view(); }  // NOLINT
  char operator[](size_t i) const { return data_[i]; }

 private:
  void Reserve(size_t size);

  char* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;  // bytes usable for text, not counting the NUL
};

inline bool operator==(const Text& a, std::string_view b) { return a.view() == b; }

// Up to `length` bytes of `text` from `position`, cut at its end. Unlike
// std::string_view::substr it never throws, so that the program needs none
// of the C++ library's exception machinery.
inline std::string_view Slice(std::string_view text, size_t position,
                              size_t length = std::string_view::npos) {
  if (position > text.size()) position = text.size();
  size_t left = text.size() - position;
  return std::string_view(text.data() + position, length < left ? length : left);
}

// Appends the decimal digits of `value`.
void AppendDecimal(Text& text, uint32_t value);
