// A file held in memory whose reads give at most `piece` bytes each, and
// fail with error 30 from read `failingRead` on (0: never); it records how
// much each read asked for. The diary's text reader is tested and fuzzed
// through it, so that a character or a line end can fall across any read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "diary_text.h"

class PiecedFile : public ByteSource {
 public:
  PiecedFile(std::string bytes, size_t piece, int failingRead = 0)
      : bytes_(std::move(bytes)), piece_(piece), failingRead_(failingRead) {}

  uint32_t ReadBytes(char* buffer, uint32_t size, uint32_t* got) override {
    asked.push_back(size);
    *got = 0;
    if (failingRead_ != 0 && static_cast<int>(asked.size()) >= failingRead_) return 30;
    size_t n = bytes_.size() - position_;
    if (n > size) n = size;
    if (n > piece_) n = piece_;
    bytes_.copy(buffer, n, position_);
    position_ += n;
    *got = static_cast<uint32_t>(n);
    return 0;
  }

  std::vector<uint32_t> asked;

 private:
  std::string bytes_;
  size_t piece_;
  int failingRead_;
  size_t position_ = 0;
};
