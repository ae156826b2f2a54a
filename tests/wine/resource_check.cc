// Reads the resources back from a built edition through the system's own
// functions, as Explorer's properties page and the desktop do: the version
// block with its Czech string table, and the icon group APPICON with its
// 32x32 and 16x16 images.
//   resource_check PROGRAM YEAR FILE_NAME FILE_VERSION PRODUCT_VERSION
// YEAR is the edition's year, FILE_NAME its file name (KX5.EXE), the
// versions up to four numbers joined by dots.
// Prints one line per check; exit code 0 when all of them pass.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

int g_failures = 0;

void Check(bool ok, const std::string& what) {
  std::printf("%s %s\n", ok ? "ok    " : "FAILED", what.c_str());
  if (!ok) ++g_failures;
}

std::string Narrow(const std::wstring& wide) {
  std::string utf8;
  int n = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (n > 1) {
    utf8.resize(static_cast<size_t>(n));
    WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, utf8.data(), n, nullptr, nullptr);
    utf8.pop_back();
  }
  return utf8;
}

struct ExpectedString {
  const wchar_t* Name;
  std::wstring Value;
};

struct Edition {
  std::wstring Year, FileName, FileVersion, ProductVersion;
};

// A version text as the four numbers of the fixed part, missing ones 0.
// False when it is no such text.
bool VersionNumbers(const std::wstring& text, WORD numbers[4]) {
  size_t at = 0;
  for (int i = 0; i < 4; ++i) {
    numbers[i] = 0;
    if (at > text.size()) continue;
    size_t dot = text.find(L'.', at);
    std::wstring part = text.substr(at, dot == std::wstring::npos ? std::wstring::npos : dot - at);
    if (part.empty() || part.size() > 5 || part.find_first_not_of(L"0123456789") != part.npos) {
      return false;
    }
    unsigned long value = std::wcstoul(part.c_str(), nullptr, 10);
    if (value > 65535) return false;
    numbers[i] = static_cast<WORD>(value);
    at = dot == std::wstring::npos ? text.size() + 1 : dot + 1;
  }
  return at > text.size();
}

void CheckVersionBlock(const std::wstring& path, const Edition& edition) {
  WORD file[4], product[4];
  if (!VersionNumbers(edition.FileVersion, file) ||
      !VersionNumbers(edition.ProductVersion, product)) {
    std::fprintf(stderr, "resource_check: a version is one to four numbers joined by dots\n");
    std::exit(2);
  }
  // The Czech string table, code page 1250.
  const ExpectedString strings[] = {
      {L"ProductName", L"Korvana " + edition.Year},
      {L"FileDescription", L"Texty na ka\u017Ed\u00FD den roku " + edition.Year},
      {L"FileVersion", edition.FileVersion},
      {L"ProductVersion", edition.ProductVersion},
      {L"OriginalFilename", edition.FileName},
      {L"InternalName", edition.FileName},
  };

  DWORD unused = 0;
  DWORD size = GetFileVersionInfoSizeW(path.c_str(), &unused);
  Check(size != 0, "the program has a version block");
  if (size == 0) return;
  std::vector<char> block(size);
  if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data())) {
    Check(false, "the version block can be read");
    return;
  }
  void* value = nullptr;
  UINT length = 0;
  if (VerQueryValueW(block.data(), L"\\", &value, &length) && length >= sizeof(VS_FIXEDFILEINFO)) {
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    Check(fixed->dwSignature == 0xFEEF04BD, "the fixed part is a version block's");
    auto numbers = [](const WORD n[4]) {
      return std::to_string(n[0]) + "," + std::to_string(n[1]) + "," + std::to_string(n[2]) + "," +
             std::to_string(n[3]);
    };
    auto high = [](const WORD n[4]) { return static_cast<DWORD>(n[0]) << 16 | n[1]; };
    auto low = [](const WORD n[4]) { return static_cast<DWORD>(n[2]) << 16 | n[3]; };
    Check(fixed->dwFileVersionMS == high(file) && fixed->dwFileVersionLS == low(file),
          "FILEVERSION " + numbers(file));
    Check(fixed->dwProductVersionMS == high(product) && fixed->dwProductVersionLS == low(product),
          "PRODUCTVERSION " + numbers(product));
    Check(fixed->dwFileType == VFT_APP, "the file is an application");
  } else {
    Check(false, "the version block has its fixed part");
  }
  if (VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &value, &length) && length == 4) {
    const WORD* language = static_cast<const WORD*>(value);
    Check(language[0] == 0x0405 && language[1] == 1250, "Translation 0x0405, 1250");
  } else {
    Check(false, "one Translation entry");
  }
  for (const ExpectedString& expected : strings) {
    std::wstring key = std::wstring(L"\\StringFileInfo\\040504E2\\") + expected.Name;
    std::wstring found;
    if (VerQueryValueW(block.data(), key.c_str(), &value, &length) && value != nullptr) {
      found = static_cast<const wchar_t*>(value);
    }
    Check(found == expected.Value, "040504E2 " + Narrow(expected.Name) + " = \"" +
                                       Narrow(expected.Value) + "\" (read: \"" + Narrow(found) +
                                       "\")");
  }
}

#pragma pack(push, 2)
struct GroupHeader {
  WORD Reserved;
  WORD Type;
  WORD Count;
};
struct GroupEntry {
  BYTE Width;
  BYTE Height;
  BYTE ColourCount;
  BYTE Reserved;
  WORD Planes;
  WORD BitCount;
  DWORD BytesInRes;
  WORD Id;
};
#pragma pack(pop)

// Makes an icon of one image as the system would and counts its pixels.
void CheckImage(HMODULE module, const GroupEntry& entry) {
  int size = entry.Width == 0 ? 256 : entry.Width;
  std::string name = std::to_string(size) + "x" + std::to_string(size);
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(entry.Id), MAKEINTRESOURCEW(3));
  Check(found != nullptr, "the image " + name + " is there");
  if (found == nullptr) return;
  DWORD bytes = SizeofResource(module, found);
  Check(bytes == entry.BytesInRes, "the image " + name + " has the size its entry gives");
  auto* data = static_cast<BYTE*>(LockResource(LoadResource(module, found)));
  HICON icon = CreateIconFromResourceEx(data, bytes, TRUE, 0x00030000, size, size, 0);
  Check(icon != nullptr, "the system makes an icon of the image " + name);
  if (icon == nullptr) return;
  ICONINFO parts = {};
  GetIconInfo(icon, &parts);
  BITMAP colour = {};
  GetObjectW(parts.hbmColor, sizeof colour, &colour);
  Check(colour.bmWidth == size && colour.bmHeight == size, "the icon " + name + " is " + name);
  // Not blank, not a square: some pixels drawn, some transparent.
  HDC dc = GetDC(nullptr);
  std::vector<DWORD> mask(static_cast<size_t>(size * size));
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = size;
  info.bmiHeader.biHeight = -size;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  GetDIBits(dc, parts.hbmMask, 0, static_cast<UINT>(size), mask.data(), &info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, dc);
  size_t transparent = 0;
  for (DWORD pixel : mask) transparent += (pixel & 0xFFFFFF) != 0 ? 1 : 0;
  Check(transparent > 0 && transparent < mask.size(),
        "the image " + name + " has drawn and transparent pixels (" +
            std::to_string(mask.size() - transparent) + " drawn)");
  DeleteObject(parts.hbmColor);
  DeleteObject(parts.hbmMask);
  DestroyIcon(icon);
}

void CheckIconGroup(const std::wstring& path) {
  HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  Check(module != nullptr, "the program's resources can be loaded");
  if (module == nullptr) return;
  HRSRC found = FindResourceW(module, L"APPICON", MAKEINTRESOURCEW(14));
  Check(found != nullptr, "the icon group APPICON is there");
  if (found != nullptr) {
    auto* group = static_cast<BYTE*>(LockResource(LoadResource(module, found)));
    DWORD bytes = SizeofResource(module, found);
    const auto* header = reinterpret_cast<const GroupHeader*>(group);
    bool whole = bytes >= sizeof(GroupHeader) &&
                 bytes >= sizeof(GroupHeader) + header->Count * sizeof(GroupEntry);
    Check(whole && header->Reserved == 0 && header->Type == 1, "APPICON is an icon group");
    if (whole) {
      const auto* entries = reinterpret_cast<const GroupEntry*>(group + sizeof(GroupHeader));
      std::multiset<int> sizes;
      for (WORD i = 0; i < header->Count; ++i) {
        sizes.insert(entries[i].Width);
        Check(entries[i].Width == entries[i].Height, "the group's images are square");
        CheckImage(module, entries[i]);
      }
      Check(sizes == std::multiset<int>{16, 32}, "APPICON holds one 32x32 and one 16x16 image");
      // The image the system picks for each size.
      for (int size : {32, 16}) {
        int id = LookupIconIdFromDirectoryEx(group, TRUE, size, size, 0);
        bool picked = false;
        for (WORD i = 0; i < header->Count; ++i) {
          picked = picked || (entries[i].Id == id && entries[i].Width == size);
        }
        Check(picked, "the system picks the " + std::to_string(size) + "x" + std::to_string(size) +
                          " image for that size");
      }
    }
  }
  FreeLibrary(module);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 6) {
    std::fprintf(stderr,
                 "usage: resource_check PROGRAM YEAR FILE_NAME FILE_VERSION PRODUCT_VERSION\n");
    return 2;
  }
  CheckVersionBlock(argv[1], Edition{argv[2], argv[3], argv[4], argv[5]});
  CheckIconGroup(argv[1]);
  std::printf("%s\n", g_failures == 0 ? "all resources as expected" : "resources differ");
  return g_failures == 0 ? 0 : 1;
}
