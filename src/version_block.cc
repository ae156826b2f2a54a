#include "version_block.h"

#include "ascii.h"

namespace {

// One node of a version block: its length, the length of its value, its
// type (1: the value is text), its key, then its value and its children,
// each starting on a multiple of four bytes.
struct VersionNode {
  const unsigned char* Start = nullptr;
  size_t Length = 0;  // the whole node, its children included
  const unsigned char* Key = nullptr;
  const unsigned char* Value = nullptr;
  size_t ValueBytes = 0;
  size_t ChildrenAt = 0;  // where its first child would start
};

size_t AlignTo4(size_t offset) { return (offset + 3) & ~static_cast<size_t>(3); }

uint16_t ReadWord(const unsigned char* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }

// Reads the node at `at`, of which `available` bytes lie inside the block.
// False when the node does not fit: a damaged block ends the search.
bool ReadNode(const unsigned char* at, size_t available, VersionNode* node) {
  if (available < 6) return false;
  size_t length = ReadWord(at);
  size_t valueLength = ReadWord(at + 2);
  uint16_t type = ReadWord(at + 4);
  if (length < 6 || length > available) return false;
  size_t offset = 6;
  while (offset + 2 <= length && ReadWord(at + offset) != 0) offset += 2;
  if (offset + 2 > length) return false;  // no end to the key
  node->Start = at;
  node->Length = length;
  node->Key = at + 6;
  offset = AlignTo4(offset + 2);
  node->ValueBytes = type == 1 ? valueLength * 2 : valueLength;
  if (offset + node->ValueBytes > length) node->ValueBytes = offset < length ? length - offset : 0;
  node->Value = at + offset;
  node->ChildrenAt = AlignTo4(offset + node->ValueBytes);
  return true;
}

// The child of `parent` whose key is `key` (ASCII, compared without regard
// to case, as the system's version functions compare keys).
bool FindChild(const VersionNode& parent, const char* key, VersionNode* child) {
  for (size_t at = parent.ChildrenAt; at < parent.Length; at = AlignTo4(at + child->Length)) {
    if (!ReadNode(parent.Start + at, parent.Length - at, child)) return false;
    size_t i = 0;
    for (; key[i] != '\0'; ++i) {
      uint16_t c = ReadWord(child->Key + 2 * i);
      if (c < 0x80) c = static_cast<unsigned char>(AsciiUpper(static_cast<char>(c)));
      if (c != static_cast<unsigned char>(AsciiUpper(key[i]))) break;
    }
    if (key[i] == '\0' && ReadWord(child->Key + 2 * i) == 0) return true;
  }
  return false;
}

void PutHex4(char* out, uint16_t value) {
  static const char kDigits[] = "0123456789ABCDEF";
  for (int i = 0; i < 4; ++i) out[i] = kDigits[(value >> (12 - 4 * i)) & 0xF];
}

bool ReadRoot(const VersionBlockBytes& block, VersionNode* root) {
  return block.Data != nullptr && ReadNode(block.Data, block.Size, root);
}

// Compares a string of two version blocks; the lengths a block gives may
// or may not count the terminating NUL, so each ends at its NUL.
bool SameString(const VersionBlockBytes& a, const VersionBlockBytes& b, const char* name) {
  VersionString valueA, valueB;
  if (!FindVersionString(a, name, &valueA) || !FindVersionString(b, name, &valueB)) return false;
  if (valueA.Length != valueB.Length) return false;
  for (size_t i = 0; i < 2 * valueA.Length; ++i) {
    if (valueA.Units[i] != valueB.Units[i]) return false;
  }
  return true;
}

}  // namespace

bool FindVersionString(const VersionBlockBytes& block, const char* name, VersionString* value) {
  VersionNode root, files, translation, table, string;
  if (!ReadRoot(block, &root)) return false;
  if (!FindChild(root, "VarFileInfo", &files) || !FindChild(files, "Translation", &translation) ||
      translation.ValueBytes < 4) {
    return false;
  }
  // The table of strings is named for the language and the code page, in
  // eight hexadecimal digits.
  char key[9];
  PutHex4(key, ReadWord(translation.Value));
  PutHex4(key + 4, ReadWord(translation.Value + 2));
  key[8] = '\0';
  if (!FindChild(root, "StringFileInfo", &files) || !FindChild(files, key, &table) ||
      !FindChild(table, name, &string)) {
    return false;
  }
  size_t length = string.ValueBytes / 2;
  while (length > 0 && ReadWord(string.Value + 2 * (length - 1)) == 0) --length;
  value->Units = string.Value;
  value->Length = length;
  return true;
}

bool IsThisEdition(const VersionBlockBytes& candidate, const VersionBlockBytes& own) {
  VersionNode root;
  if (!ReadRoot(candidate, &root)) return false;
  if (!ReadRoot(own, &root)) return true;
  for (const char* key : kEditionKeys) {
    if (!SameString(candidate, own, key)) return false;
  }
  return true;
}
