#include "text.h"

#include <cstring>

#include "block_allocator.h"
#include "decimal.h"

Text::Text(Text&& other) noexcept
    : data_(other.data_), size_(other.size_), capacity_(other.capacity_) {
  other.data_ = nullptr;
  other.size_ = other.capacity_ = 0;
}

Text& Text::operator=(const Text& other) {
  if (this != &other) {
    Clear();
    Append(other.view());
  }
  return *this;
}

Text& Text::operator=(Text&& other) noexcept {
  if (this != &other) {
    ReleaseBlock(data_);
    data_ = other.data_;
    size_ = other.size_;
    capacity_ = other.capacity_;
    other.data_ = nullptr;
    other.size_ = other.capacity_ = 0;
  }
  return *this;
}

Text::~Text() {
  if (data_ != nullptr) ReleaseBlock(data_);
}

void Text::Reserve(size_t size) {
  if (size <= capacity_) return;
  // Grow by half again, so that a line collected in many small pieces costs
  // linear time in all.
  size_t capacity = capacity_ + capacity_ / 2;
  if (capacity < size) capacity = size;
  if (capacity < 15) capacity = 15;
  if (capacity >= static_cast<size_t>(-1) / 2) {
    capacity = size;
    if (capacity == static_cast<size_t>(-1)) ReportMemoryExhausted();
  }
  data_ = static_cast<char*>(ResizeBlock(data_, capacity + 1));
  capacity_ = capacity;
}

void Text::Append(std::string_view bytes) {
  if (bytes.empty()) {
    if (data_ == nullptr) return;
  } else {
    if (bytes.size() > static_cast<size_t>(-1) - 1 - size_) ReportMemoryExhausted();
    // `bytes` may point into this text itself; keep its offset across the move.
    const char* old = data_;
    bool inside = old != nullptr && bytes.data() >= old && bytes.data() <= old + size_;
    size_t offset = inside ? static_cast<size_t>(bytes.data() - old) : 0;
    Reserve(size_ + bytes.size());
    const char* from = inside ? data_ + offset : bytes.data();
    std::memmove(data_ + size_, from, bytes.size());
    size_ += bytes.size();
  }
  data_[size_] = '\0';
}

void Text::Append(char byte) { Append(std::string_view(&byte, 1)); }

void AppendDecimal(Text& text, uint32_t value) {
  char digits[10];
  text.Append(std::string_view(digits, PutDecimal(digits, value)));
}
