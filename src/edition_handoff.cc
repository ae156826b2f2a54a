#include "edition_handoff.h"

Text EditionExeName(uint16_t year) {
  Text name = "KX";
  if (year != 2001) AppendDecimal(name, static_cast<uint32_t>(year) - 2000u);
  name.Append(".EXE");
  return name;
}

std::string_view ExtractFolder(std::string_view path) {
  size_t separator = path.find_last_of(":\\");
  return separator == std::string_view::npos ? std::string_view() : Slice(path, 0, separator + 1);
}

bool EditionPath(std::string_view ownPath, uint16_t year, Text* path) {
  *path = ExtractFolder(ownPath);
  path->Append(EditionExeName(year).view());
  return path->size() <= kMaxEditionPath;
}

bool LaunchOtherEdition(const RunState& state, const ArgumentList& arguments, Platform& platform) {
  if (state.Date.Year <= 2000) return false;
  // A path the system cut, or an edition path too long to pass whole, could
  // name another program: no start is tried then.
  if (!arguments.OwnPathWhole()) return false;
  // A bare file name would be searched for in other folders too, where a
  // program of that name need not be an edition at all.
  if (ExtractFolder(arguments.Entry(0)).empty()) return false;
  Text path;
  if (!EditionPath(arguments.Entry(0), state.Date.Year, &path)) return false;
  // A copy of this very edition under the year's name would hand the run on
  // again and again.
  if (platform.IsThisEdition(path.c_str())) return false;
  Text commandLine = "\"";
  commandLine.Append(path.view());
  commandLine.Append("\" ");
  commandLine.Append(state.ParameterLine.view());
  return platform.StartProcess(commandLine.c_str());
}
