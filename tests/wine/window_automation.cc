// Finding, reading and answering the boxes (see window_automation.h).
#include "window_automation.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "code_pages.h"

namespace robot {

namespace {

LRESULT CALLBACK QuietWindow(HWND window, UINT message, WPARAM w, LPARAM l) {
  return DefWindowProcW(window, message, w, l);
}

}  // namespace

HWND MakeWindow(const wchar_t* className) {
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = QuietWindow;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = className;
  RegisterClassW(&windowClass);
  // Never shown: the boxes' pixels must stay uncovered for the icon check.
  HWND window = CreateWindowExW(0, className, L"", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                                nullptr, windowClass.hInstance, nullptr);
  if (window == nullptr) Fail("cannot create a window of class " + WideToUtf8(className));
  return window;
}

void PumpFor(DWORD milliseconds) {
  DWORD start = GetTickCount();
  do {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  } while (GetTickCount() - start < milliseconds);
}

namespace {

std::wstring WindowText(HWND window) {
  int length = GetWindowTextLengthW(window);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  int got = GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<size_t>(got > 0 ? got : 0));
  return text;
}

std::string ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return WideToUtf8(name);
}

struct BoxSearch {
  const std::vector<DWORD>* ProcessIds;
  const std::vector<HWND>* Known;
  HWND Found;
};

BOOL CALLBACK FindBox(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<BoxSearch*>(parameter);
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  const std::vector<DWORD>& ids = *search->ProcessIds;
  if (std::find(ids.begin(), ids.end(), processId) == ids.end() || !IsWindowVisible(window)) {
    return TRUE;
  }
  if (ClassOf(window) != "#32770") return TRUE;
  if (std::find(search->Known->begin(), search->Known->end(), window) != search->Known->end()) {
    return TRUE;
  }
  search->Found = window;
  return FALSE;
}

}  // namespace

HWND NewBoxOf(const std::vector<DWORD>& processIds, const std::vector<HWND>& known) {
  BoxSearch search{&processIds, &known, nullptr};
  EnumWindows(FindBox, reinterpret_cast<LPARAM>(&search));
  return search.Found;
}

namespace {

std::vector<DWORD> Pixels(HDC dc, HBITMAP bitmap, int width, int height) {
  std::vector<DWORD> pixels(static_cast<size_t>(width * height));
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS);
  return pixels;
}

// Which standard icon the box shows. Icons belong to the process that loaded
// them, so the box's icon cannot be asked for its image; instead the pixels
// on screen are compared with each standard icon as this process draws it:
// every fully opaque pixel must be the same.
std::string IdentifyIcon(HWND iconWindow) {
  static const struct {
    LPCSTR Id;
    const char* Name;
  } kIcons[] = {{IDI_HAND, "error"},
                {IDI_QUESTION, "question"},
                {IDI_EXCLAMATION, "warning"},
                {IDI_ASTERISK, "information"}};
  RECT place;
  GetWindowRect(iconWindow, &place);
  int width = place.right - place.left, height = place.bottom - place.top;
  if (width <= 0 || height <= 0) return "unknown";
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP shot = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ old = SelectObject(memory, shot);
  BitBlt(memory, 0, 0, width, height, screen, place.left, place.top, SRCCOPY);
  SelectObject(memory, old);
  std::vector<DWORD> onScreen = Pixels(memory, shot, width, height);
  std::string found = "unknown";
  for (const auto& icon : kIcons) {
    ICONINFO parts = {};
    if (!GetIconInfo(LoadIconA(nullptr, icon.Id), &parts)) continue;
    BITMAP size = {};
    GetObjectW(parts.hbmColor, sizeof size, &size);
    std::vector<DWORD> colour = Pixels(memory, parts.hbmColor, size.bmWidth, size.bmHeight);
    std::vector<DWORD> mask = Pixels(memory, parts.hbmMask, size.bmWidth, size.bmHeight);
    DeleteObject(parts.hbmColor);
    DeleteObject(parts.hbmMask);
    bool hasAlpha = std::any_of(colour.begin(), colour.end(), [](DWORD p) { return p >> 24; });
    int opaque = 0, same = 0;
    for (int y = 0; y < size.bmHeight && y < height; ++y) {
      for (int x = 0; x < size.bmWidth && x < width; ++x) {
        size_t i = static_cast<size_t>(y * size.bmWidth + x);
        bool isOpaque = hasAlpha ? (colour[i] >> 24) == 0xFF : (mask[i] & 0xFFFFFF) == 0;
        if (!isOpaque) continue;
        ++opaque;
        if ((colour[i] & 0xFFFFFF) == (onScreen[static_cast<size_t>(y * width + x)] & 0xFFFFFF)) {
          ++same;
        }
      }
    }
    if (opaque > 0 && same == opaque) found = icon.Name;
  }
  DeleteObject(shot);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return found;
}

struct ChildList {
  std::vector<HWND> Windows;
};

BOOL CALLBACK CollectChild(HWND window, LPARAM parameter) {
  reinterpret_cast<ChildList*>(parameter)->Windows.push_back(window);
  return TRUE;
}

}  // namespace

SeenBox ReadBox(HWND box, HWND robotWindow, HWND progmanWindow) {
  SeenBox seen;
  seen.Window = box;
  bool exact = true;
  seen.Caption = ToCp1250(WindowText(box), &exact);
  seen.ExactCharacters = exact;
  HWND owner = GetWindow(box, GW_OWNER);
  if (owner == nullptr) {
    seen.Owner = "none";
  } else if (owner == robotWindow) {
    seen.Owner = "robot";
  } else if (owner == progmanWindow && progmanWindow != nullptr) {
    seen.Owner = "progman";
  } else {
    char text[32];
    std::snprintf(text, sizeof text, "other 0x%08lX",
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(owner)));
    seen.Owner = text;
  }
  ChildList children;
  EnumChildWindows(box, CollectChild, reinterpret_cast<LPARAM>(&children));
  HWND iconWindow = nullptr;
  for (HWND child : children.Windows) {
    std::string type = ClassOf(child);
    LONG style = GetWindowLongW(child, GWL_STYLE);
    if (type == "Static" && (style & SS_TYPEMASK) == SS_ICON) {
      iconWindow = child;
    } else if (type == "Static") {
      seen.Text = ToCp1250(WindowText(child), &exact);
      if (!exact) seen.ExactCharacters = false;
    } else if (type == "Button" && IsWindowVisible(child)) {
      int id = GetDlgCtrlID(child);
      seen.ButtonWindows.emplace_back(id, child);
      if (!seen.Buttons.empty()) seen.Buttons += ' ';
      seen.Buttons += std::to_string(id) + ":" + WideToUtf8(WindowText(child));
    }
  }
  seen.Icon = "none";
  DWORD_PTR icon = 0;
  if (iconWindow != nullptr && IsWindowVisible(iconWindow) &&
      SendMessageTimeoutW(iconWindow, STM_GETICON, 0, 0, SMTO_NORMAL, 5000, &icon) && icon != 0) {
    // The box may still be painting: look again for a while.
    for (int attempt = 0; attempt < 40; ++attempt) {
      seen.Icon = IdentifyIcon(iconWindow);
      if (seen.Icon != "unknown") break;
      PumpFor(50);
    }
  }
  return seen;
}

void Dismiss(const SeenBox& seen) {
  if (!seen.ButtonWindows.empty()) {
    PostMessageW(seen.ButtonWindows.front().second, BM_CLICK, 0, 0);
  } else {
    PostMessageW(seen.Window, WM_CLOSE, 0, 0);
  }
}

bool WaitGone(HWND box) {
  for (int i = 0; i < 500 && IsWindow(box) && IsWindowVisible(box); ++i) PumpFor(20);
  return !(IsWindow(box) && IsWindowVisible(box));
}

}  // namespace robot
