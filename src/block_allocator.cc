#include "block_allocator.h"

#include <cstdlib>

#include "fatal_failure.h"

namespace {

void* SystemResize(void* block, size_t size) { return std::realloc(block, size); }

BlockResizer g_resizer = SystemResize;

}  // namespace

void SetBlockResizer(BlockResizer resizer) {
  g_resizer = resizer != nullptr ? resizer : SystemResize;
}

void* ResizeBlock(void* block, size_t size) {
  void* resized = g_resizer(block, size);
  if (resized == nullptr) ReportMemoryExhausted();
  return resized;
}

void ReleaseBlock(void* block) { std::free(block); }

void ReportMemoryExhausted() { FailFatally(kFailureMemoryExhausted); }
