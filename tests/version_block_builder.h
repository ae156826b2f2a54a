// Version blocks made by the tests, laid out as the resource compiler lays
// out an edition's block (res/edition.rc.in): the root with its fixed part,
// a StringFileInfo with one table of strings, and a VarFileInfo whose
// Translation names that table's language and code page.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace version_block_builder {

using Bytes = std::vector<unsigned char>;

// One node: its key, its value's bytes, the length the node gives for its
// value (characters for text, bytes otherwise), its type and its children.
struct Node {
  std::string Key;  // ASCII
  Bytes Value;
  uint16_t ValueLength = 0;
  uint16_t Type = 0;  // 1: the value is text
  std::vector<Node> Children;
};

inline void PutWord(Bytes& out, size_t at, uint16_t value) {
  out[at] = static_cast<unsigned char>(value & 0xFF);
  out[at + 1] = static_cast<unsigned char>(value >> 8);
}

inline void AppendWord(Bytes& out, uint16_t value) {
  out.push_back(static_cast<unsigned char>(value & 0xFF));
  out.push_back(static_cast<unsigned char>(value >> 8));
}

inline void PadTo4(Bytes& out, size_t start) {
  while ((out.size() - start) % 4 != 0) out.push_back(0);
}

// Appends `node` to `out`, where it starts on a multiple of four bytes.
inline void Append(Bytes& out, const Node& node) {
  size_t start = out.size();
  out.resize(start + 6);
  for (char c : node.Key) AppendWord(out, static_cast<unsigned char>(c));
  AppendWord(out, 0);
  PadTo4(out, start);
  out.insert(out.end(), node.Value.begin(), node.Value.end());
  for (const Node& child : node.Children) {
    PadTo4(out, start);
    Append(out, child);
  }
  PutWord(out, start, static_cast<uint16_t>(out.size() - start));
  PutWord(out, start + 2, node.ValueLength);
  PutWord(out, start + 4, node.Type);
}

// A string: its bytes as UTF-16 units (one for each byte), with the
// terminating NUL, which the length counts when `countNul`.
inline Node String(const std::string& key, const std::string& value, bool countNul = true) {
  Node node{key, {}, static_cast<uint16_t>(value.size() + (countNul ? 1 : 0)), 1, {}};
  for (char c : value) AppendWord(node.Value, static_cast<unsigned char>(c));
  AppendWord(node.Value, 0);
  return node;
}

struct Edition {
  std::vector<std::pair<std::string, std::string>> Strings;
  std::string TableKey = "040504E2";  // the table's name
  uint16_t Language = 0x0405;         // what Translation names
  uint16_t CodePage = 1250;
  bool CountNul = true;
};

inline Node EditionNode(const Edition& edition) {
  Node table{edition.TableKey, {}, 0, 1, {}};
  for (const auto& [key, value] : edition.Strings) {
    table.Children.push_back(String(key, value, edition.CountNul));
  }
  Node strings{"StringFileInfo", {}, 0, 1, {table}};
  Node translation{"Translation", {}, 4, 0, {}};
  AppendWord(translation.Value, edition.Language);
  AppendWord(translation.Value, edition.CodePage);
  Node vars{"VarFileInfo", {}, 0, 1, {translation}};
  // The fixed part: its signature, then zeros where the numbers would be.
  Node root{"VS_VERSION_INFO", Bytes(52, 0), 52, 0, {strings, vars}};
  root.Value[0] = 0xBD;
  root.Value[1] = 0x04;
  root.Value[2] = 0xEF;
  root.Value[3] = 0xFE;
  return root;
}

inline Bytes EditionBlock(const Edition& edition) {
  Bytes out;
  Append(out, EditionNode(edition));
  return out;
}

// The block of an edition as res/edition.rc.in makes it.
inline Bytes EditionBlock(const std::string& productName, const std::string& fileVersion) {
  return EditionBlock(Edition{{{"FileDescription", "Texty"},
                               {"FileVersion", fileVersion},
                               {"ProductName", productName},
                               {"ProductVersion", "1.12"}}});
}

}  // namespace version_block_builder
