// The bytes of a program's version block, as the Windows host reads them
// from the resources of the running program or of a program file. What
// they say is read by the program itself (version_block.h).
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "version_block.h"

class VersionResource {
 public:
  // The running program's own block.
  VersionResource();
  // The block of the program file at `path`, loaded as data only: nothing
  // of it runs, and nothing it imports is loaded.
  explicit VersionResource(const char* path);
  ~VersionResource();
  VersionResource(const VersionResource&) = delete;
  VersionResource& operator=(const VersionResource&) = delete;

  // Data is null when the file could not be loaded or has no block.
  VersionBlockBytes bytes() const { return bytes_; }

 private:
  void Find(HMODULE module);

  HMODULE file_ = nullptr;
  VersionBlockBytes bytes_;
};
