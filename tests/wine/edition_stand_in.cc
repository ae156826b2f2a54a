// Stands in for another year's edition in the hand-off case: writes down
// exactly how it was started, beside itself, and ends.
//   COMMAND_LINE.TXT      the command line, byte for byte (GetCommandLineA)
//   CURRENT_FOLDER.TXT    the current folder it was given
//   COMMAND_LINE.TXT.done written last, once both are complete
#include <windows.h>

namespace {

void WriteBeside(const char* folder, const char* name, const char* bytes, DWORD size) {
  char path[MAX_PATH * 2];
  lstrcpynA(path, folder, MAX_PATH);
  lstrcatA(path, name);
  HANDLE file =
      CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) ExitProcess(3);
  DWORD written = 0;
  if (size > 0 && (!WriteFile(file, bytes, size, &written, nullptr) || written != size)) {
    ExitProcess(4);
  }
  CloseHandle(file);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  char folder[MAX_PATH + 1];
  DWORD length = GetModuleFileNameA(nullptr, folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return 2;
  while (length > 0 && folder[length - 1] != '\\') --length;
  folder[length] = '\0';

  const char* commandLine = GetCommandLineA();
  WriteBeside(folder, "COMMAND_LINE.TXT", commandLine, static_cast<DWORD>(lstrlenA(commandLine)));
  char current[MAX_PATH + 1];
  DWORD currentLength = GetCurrentDirectoryA(sizeof current, current);
  if (currentLength == 0 || currentLength >= sizeof current) return 5;
  WriteBeside(folder, "CURRENT_FOLDER.TXT", current, currentLength);
  WriteBeside(folder, "COMMAND_LINE.TXT.done", "", 0);
  return 0;
}
