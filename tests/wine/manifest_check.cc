// Reads the application manifest back from a built edition the way the
// system reads it when the program starts: the system makes an activation
// context of it, and this program asks that context what it says about the
// rights the program runs with, the systems it is made for, its awareness
// of the monitors' resolution and the common controls it uses.
//   manifest_check PROGRAM
// Prints one line per check; exit code 0 when all of them pass.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int g_failures = 0;

void Check(bool ok, const std::string& what) {
  std::printf("%s %s\n", ok ? "ok    " : "FAILED", what.c_str());
  if (!ok) ++g_failures;
}

std::string Narrow(const wchar_t* wide) {
  if (wide == nullptr) return std::string();
  int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  std::string utf8(n > 0 ? static_cast<size_t>(n) : 1u, '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8.data(), n, nullptr, nullptr);
  utf8.pop_back();
  return utf8;
}

// What the context holds of one class of information; empty when the
// system gives nothing.
std::vector<unsigned char> Query(HANDLE context, ULONG infoClass, void* subject = nullptr) {
  SIZE_T size = 0;
  QueryActCtxW(0, context, subject, infoClass, nullptr, 0, &size);
  std::vector<unsigned char> data(size);
  if (size == 0 || !QueryActCtxW(0, context, subject, infoClass, data.data(), size, &size)) {
    data.clear();
  }
  return data;
}

std::string Setting(HANDLE context, const wchar_t* space, const wchar_t* name) {
  wchar_t value[128] = {};
  SIZE_T written = 0;
  if (!QueryActCtxSettingsW(0, context, space, name, value, 127, &written)) return "(none)";
  return Narrow(value);
}

void CheckRunLevel(HANDLE context) {
  std::vector<unsigned char> data = Query(context, RunlevelInformationInActivationContext);
  ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION level = {};
  if (data.size() >= sizeof level) std::memcpy(&level, data.data(), sizeof level);
  Check(level.RunLevel == ACTCTX_RUN_LEVEL_AS_INVOKER,
        "it runs as invoked, no elevation (run level " + std::to_string(level.RunLevel) + ")");
  Check(data.size() >= sizeof level && level.UiAccess == 0, "it asks for no UI access");
}

void CheckSupportedSystems(HANDLE context) {
  static const struct {
    const char* Name;
    GUID Id;
  } kSystems[] = {
      {"Windows 10 and 11",
       {0x8e0f7a12, 0xbfb3, 0x4fe8, {0xb9, 0xa5, 0x48, 0xfd, 0x50, 0xa1, 0x5a, 0x9a}}},
      {"Windows 8.1",
       {0x1f676c76, 0x80e1, 0x4239, {0x95, 0xbb, 0x83, 0xd0, 0xf6, 0xd0, 0xda, 0x78}}},
      {"Windows 8", {0x4a2f28e3, 0x53b9, 0x4441, {0xba, 0x9c, 0xd6, 0x9d, 0x4a, 0x4a, 0x6e, 0x38}}},
      {"Windows 7", {0x35138b9a, 0x5d96, 0x4fbd, {0x8e, 0x2d, 0xa2, 0x44, 0x02, 0x25, 0xf9, 0x3a}}},
  };
  std::vector<unsigned char> data = Query(context, CompatibilityInformationInActivationContext);
  DWORD count = 0;
  if (data.size() >= sizeof count) std::memcpy(&count, data.data(), sizeof count);
  Check(count == 4, "four compatibility entries (" + std::to_string(count) + ")");
  // The entries' layout grew in later systems; each is found by its id.
  for (const auto& system : kSystems) {
    bool found = false;
    for (size_t at = sizeof count; !found && at + sizeof(GUID) <= data.size(); ++at) {
      found = std::memcmp(data.data() + at, &system.Id, sizeof(GUID)) == 0;
    }
    Check(found, std::string("it is made for ") + system.Name);
  }
}

void CheckMonitorAwareness(HANDLE context) {
  std::string aware =
      Setting(context, L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware");
  Check(aware == "true/pm", "dpiAware is true/pm (" + aware + ")");
  std::string awareness =
      Setting(context, L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness");
  Check(awareness == "PerMonitorV2, PerMonitor",
        "dpiAwareness is PerMonitorV2, PerMonitor (" + awareness + ")");
}

// The assemblies of the context besides the program's own: the common
// controls of version 6 must be among them.
void CheckCommonControls(HANDLE context) {
  std::vector<unsigned char> detail = Query(context, ActivationContextDetailedInformation);
  ACTIVATION_CONTEXT_DETAILED_INFORMATION info = {};
  if (detail.size() >= sizeof info) std::memcpy(&info, detail.data(), sizeof info);
  std::string found;
  for (DWORD index = 1; index <= info.ulAssemblyCount; ++index) {
    DWORD subject = index;
    std::vector<unsigned char> data =
        Query(context, AssemblyDetailedInformationInActivationContext, &subject);
    if (data.size() < sizeof(ACTIVATION_CONTEXT_ASSEMBLY_DETAILED_INFORMATION)) continue;
    const auto* assembly =
        reinterpret_cast<const ACTIVATION_CONTEXT_ASSEMBLY_DETAILED_INFORMATION*>(data.data());
    std::string identity = Narrow(assembly->lpAssemblyEncodedAssemblyIdentity);
    std::printf("       assembly %lu: %s\n", static_cast<unsigned long>(index), identity.c_str());
    if (identity.rfind("Microsoft.Windows.Common-Controls,", 0) == 0 &&
        identity.find("version=\"6.") != std::string::npos) {
      found = identity;
    }
  }
  Check(!found.empty(), "the common controls of version 6 are part of the context");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: manifest_check PROGRAM\n");
    return 2;
  }
  HMODULE module = LoadLibraryExW(argv[1], nullptr, LOAD_LIBRARY_AS_DATAFILE);
  HRSRC resource = module == nullptr
                       ? nullptr
                       : FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  Check(resource != nullptr, "the program holds a manifest, resource 1 of type 24");
  if (module != nullptr) FreeLibrary(module);

  ACTCTXW request = {};
  request.cbSize = sizeof request;
  request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
  request.lpSource = argv[1];
  request.lpResourceName = MAKEINTRESOURCEW(1);
  HANDLE context = CreateActCtxW(&request);
  Check(context != INVALID_HANDLE_VALUE,
        "the system makes an activation context of it (error " +
            std::to_string(context == INVALID_HANDLE_VALUE ? GetLastError() : 0) + ")");
  if (context != INVALID_HANDLE_VALUE) {
    CheckRunLevel(context);
    CheckSupportedSystems(context);
    CheckMonitorAwareness(context);
    CheckCommonControls(context);
    ReleaseActCtx(context);
  }
  std::printf("%s\n", g_failures == 0 ? "the manifest is as expected" : "the manifest differs");
  return g_failures == 0 ? 0 : 1;
}
