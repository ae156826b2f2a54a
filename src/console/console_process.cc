#include "console_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "ascii.h"
#include "console_files.h"

// A pipe closed on exec tells an exec that failed from a program that ran:
// the child writes its errno into it only when the exec did not happen.
Started RunToItsEnd(const std::string& path, const std::vector<std::string>& arguments) {
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return Started::No;
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = fork();
  if (child < 0) {
    close(report[0]);
    close(report[1]);
    return Started::No;
  }
  if (child == 0) {
    close(report[0]);
    execv(path.c_str(), argv.data());
    int error = errno;
    ssize_t ignored = write(report[1], &error, sizeof error);
    (void)ignored;
    _exit(127);
  }
  close(report[1]);
  int error = 0;
  ssize_t n;
  do {
    n = read(report[0], &error, sizeof error);
  } while (n < 0 && errno == EINTR);
  close(report[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (n != 0) return Started::No;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Started::Succeeded : Started::Ran;
}

std::string LinuxEditionPath(std::string path) {
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  const size_t name = path.find_last_of('/') + 1;  // 0 when there is no slash
  if (path.size() >= name + 4 && EqualIgnoringCase(path.c_str() + path.size() - 4, ".EXE")) {
    path.resize(path.size() - 4);
  }
  for (size_t i = name; i < path.size(); ++i) {
    path[i] = AsciiLower(path[i]);
  }
  return path;
}

std::vector<std::string> ProgramFolders(const char* pathVariable) {
  std::string path = pathVariable != nullptr ? pathVariable : "";
  if (path.empty()) {
    const size_t size = confstr(_CS_PATH, nullptr, 0);
    if (size > 0) {
      path.resize(size);
      confstr(_CS_PATH, path.data(), size);
      path.resize(size - 1);  // its NUL
    }
  }
  std::vector<std::string> folders;
  size_t start = 0;
  for (;;) {
    const size_t colon = path.find(':', start);
    const std::string entry = path.substr(start, colon - start);
    if (!entry.empty() && entry[0] == '/') folders.push_back(entry);
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return folders;
}

std::string FindProgram(const std::string& name, const std::vector<std::string>& folders) {
  for (const std::string& folder : folders) {
    const std::string candidate =
        folder + (folder.empty() || folder.back() != '/' ? "/" : "") + name;
    if (IsRegularFile(candidate) && access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::string();
}
