// Every allocation of the program goes through here, so that memory running
// out has one meaning wherever it happens: the fatal failure 203.
#pragma once

#include <cstddef>

// Resizes (or, for a null block, allocates) a block to `size` bytes. Never
// returns null: when the memory is exhausted the run ends with failure 203.
void* ResizeBlock(void* block, size_t size);
void ReleaseBlock(void* block);

// Ends the run with the fatal failure "memory exhausted".
[[noreturn]] void ReportMemoryExhausted();

// Lets a test stand in for the system allocator, to make any allocation fail.
using BlockResizer = void* (*)(void* block, size_t size);
void SetBlockResizer(BlockResizer resizer);  // null restores the system's
