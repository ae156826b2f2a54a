// Reads a version block's bytes from a program's resources with the
// resource functions of kernel32, never through version.dll (see
// dll_search.h).
#include "version_resource.h"

VersionResource::VersionResource() { Find(GetModuleHandleW(nullptr)); }

VersionResource::VersionResource(const char* path) {
  file_ = LoadLibraryExA(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (file_ != nullptr) Find(file_);
}

VersionResource::~VersionResource() {
  if (file_ != nullptr) FreeLibrary(file_);
}

void VersionResource::Find(HMODULE module) {
  // Resource 1 of type 16 (RT_VERSION), as the system's version functions find it.
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(VS_VERSION_INFO), MAKEINTRESOURCEW(16));
  if (found == nullptr) return;
  DWORD size = SizeofResource(module, found);
  const void* data = LockResource(LoadResource(module, found));
  if (data == nullptr) return;
  bytes_.Data = static_cast<const unsigned char*>(data);
  bytes_.Size = size;
}
