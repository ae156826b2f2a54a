// Tells the installer's tests what Windows sees, one "name=value" line at a
// time, in UTF-8:
//   install_probe folders          the user's folders the installer uses
//   install_probe shortcut FILE    a shortcut's target, arguments and
//                                  working folder, as the shell reads them
//   install_probe entry NAME       the Add/Remove Programs entry NAME of the
//                                  user ("none" when there is none)
//   install_probe wait COMMAND     runs the command line and waits until it
//                                  and every process it started have ended
//                                  (an uninstaller goes on in a copy of
//                                  itself); its exit code is the first's
#include <windows.h>
// After windows.h, which they need:
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

void Print(const char* name, const std::wstring& value) {
  int n = WideCharToMultiByte(CP_UTF8, 0, value.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string utf8(n > 0 ? static_cast<size_t>(n) : 1u, '\0');
  WideCharToMultiByte(CP_UTF8, 0, value.c_str(), -1, utf8.data(), n, nullptr, nullptr);
  utf8.pop_back();
  std::printf("%s=%s\n", name, utf8.c_str());
}

std::wstring Folder(int id) {
  wchar_t path[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, id, nullptr, SHGFP_TYPE_CURRENT, path))) return L"?";
  return path;
}

int Folders() {
  Print("documents", Folder(CSIDL_PERSONAL));
  Print("local-app-data", Folder(CSIDL_LOCAL_APPDATA));
  Print("programs", Folder(CSIDL_PROGRAMS));
  Print("startup", Folder(CSIDL_STARTUP));
  Print("windows", Folder(CSIDL_WINDOWS));
  return 0;
}

int Shortcut(const wchar_t* file) {
  CoInitialize(nullptr);
  IShellLinkW* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link)))) {
    std::fprintf(stderr, "install_probe: no shell link object\n");
    return 2;
  }
  IPersistFile* persist = nullptr;
  link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist));
  if (persist == nullptr || FAILED(persist->Load(file, STGM_READ))) {
    std::fprintf(stderr, "install_probe: cannot read the shortcut\n");
    return 1;
  }
  wchar_t text[MAX_PATH * 2] = {};
  link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH);
  Print("target", text);
  text[0] = L'\0';
  link->GetArguments(text, MAX_PATH * 2);
  Print("arguments", text);
  text[0] = L'\0';
  link->GetWorkingDirectory(text, MAX_PATH);
  Print("folder", text);
  persist->Release();
  link->Release();
  return 0;
}

int Entry(const wchar_t* name) {
  std::wstring key =
      std::wstring(L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + name;
  HKEY entry = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &entry) != ERROR_SUCCESS) {
    std::printf("none\n");
    return 0;
  }
  for (const wchar_t* value :
       {L"DisplayName", L"DisplayVersion", L"Publisher", L"DisplayIcon", L"InstallLocation",
        L"UninstallString", L"QuietUninstallString", L"URLInfoAbout", L"HelpLink", L"Comments",
        L"EstimatedSize", L"NoModify", L"NoRepair"}) {
    wchar_t text[1024] = {};
    DWORD size = sizeof text - sizeof(wchar_t);
    DWORD type = 0;
    if (RegQueryValueExW(entry, value, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) !=
        ERROR_SUCCESS) {
      continue;
    }
    std::wstring wide(value);
    std::string label(wide.begin(), wide.end());
    if (type == REG_SZ) {
      Print(label.c_str(), text);
    } else if (type == REG_DWORD && size == sizeof(DWORD)) {
      DWORD number = 0;
      std::memcpy(&number, text, sizeof number);
      std::printf("%s=%lu\n", label.c_str(), static_cast<unsigned long>(number));
    } else {
      std::printf("%s=(type %lu)\n", label.c_str(), static_cast<unsigned long>(type));
    }
  }
  RegCloseKey(entry);
  return 0;
}

int Wait(const wchar_t* commandLine) {
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  HANDLE port = CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1);
  JOBOBJECT_ASSOCIATE_COMPLETION_PORT association = {job, port};
  if (job == nullptr || port == nullptr ||
      !SetInformationJobObject(job, JobObjectAssociateCompletionPortInformation, &association,
                               sizeof association)) {
    std::fprintf(stderr, "install_probe: no job object\n");
    return 2;
  }
  std::wstring writable = commandLine;
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(nullptr, writable.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                      nullptr, &startup, &process)) {
    std::fprintf(stderr, "install_probe: cannot start the command (error %lu)\n", GetLastError());
    return 2;
  }
  AssignProcessToJobObject(job, process.hProcess);
  ResumeThread(process.hThread);
  CloseHandle(process.hThread);
  DWORD message = 0;
  ULONG_PTR key = 0;
  LPOVERLAPPED overlapped = nullptr;
  DWORD start = GetTickCount();
  while (GetTickCount() - start < 120000) {
    if (!GetQueuedCompletionStatus(port, &message, &key, &overlapped, 1000)) continue;
    if (message == JOB_OBJECT_MSG_ACTIVE_PROCESS_ZERO) break;
  }
  DWORD exitCode = 1;
  GetExitCodeProcess(process.hProcess, &exitCode);
  return static_cast<int>(exitCode);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::wstring command = argc >= 2 ? argv[1] : L"";
  if (command == L"folders" && argc == 2) return Folders();
  if (command == L"shortcut" && argc == 3) return Shortcut(argv[2]);
  if (command == L"entry" && argc == 3) return Entry(argv[2]);
  if (command == L"wait" && argc == 3) return Wait(argv[2]);
  std::fprintf(stderr,
               "usage: install_probe folders | shortcut FILE | entry NAME | wait COMMAND\n");
  return 2;
}
