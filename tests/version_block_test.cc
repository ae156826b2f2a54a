// The version block reader and the guard that keeps the run from being
// handed to a copy of this very edition: which strings it finds in blocks
// laid out as the resource compiler lays them out, which editions it tells
// apart, and damaged blocks, of which it never reads a byte beyond the end.
#include "version_block.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "version_block_builder.h"

namespace {

using version_block_builder::Bytes;
using version_block_builder::Edition;
using version_block_builder::EditionBlock;

VersionBlockBytes Of(const Bytes& bytes) { return VersionBlockBytes{bytes.data(), bytes.size()}; }

// The string as ASCII, or "(none)".
std::string Find(const Bytes& block, const char* name) {
  VersionString value;
  if (!FindVersionString(Of(block), name, &value)) return "(none)";
  std::string text;
  for (size_t i = 0; i < value.Length; ++i) {
    unsigned low = value.Units[2 * i], high = value.Units[2 * i + 1];
    text += high == 0 && low < 0x80 ? static_cast<char>(low) : '?';
  }
  return text;
}

const Bytes kOwn = EditionBlock("Korvana 2005", "4.1.2005");

TEST(VersionBlockTest, FindsTheStringsOfTheTableThatTranslationNames) {
  EXPECT_EQ(Find(kOwn, "ProductName"), "Korvana 2005");
  EXPECT_EQ(Find(kOwn, "FileVersion"), "4.1.2005");
  EXPECT_EQ(Find(kOwn, "ProductVersion"), "1.12");
  EXPECT_EQ(Find(kOwn, "productname"), "Korvana 2005");  // keys in any case
  EXPECT_EQ(Find(kOwn, "Product"), "(none)");
  EXPECT_EQ(Find(kOwn, "ProductNames"), "(none)");
  EXPECT_EQ(Find(kOwn, "CompanyName"), "(none)");

  // A value's length may or may not count its NUL; neither is part of it.
  Edition withoutNul{{{"ProductName", "Korvana 2005"}}};
  withoutNul.CountNul = false;
  EXPECT_EQ(Find(EditionBlock(withoutNul), "ProductName"), "Korvana 2005");

  // Strings under another language than Translation names are not the
  // block's; an empty string is found, and is empty.
  Edition otherTable{{{"ProductName", "Korvana 2005"}}};
  otherTable.Language = 0x0409;
  EXPECT_EQ(Find(EditionBlock(otherTable), "ProductName"), "(none)");
  EXPECT_EQ(Find(EditionBlock(Edition{{{"ProductName", ""}}}), "ProductName"), "");
}

TEST(VersionBlockTest, IsThisEditionOnlyWithTheSameProductNameAndFileVersion) {
  struct Case {
    const char* what;
    Bytes candidate;
    bool same;
  };
  const Case cases[] = {
      {"a copy of this edition", EditionBlock("Korvana 2005", "4.1.2005"), true},
      {"the same strings, one length without its NUL",
       [] {
         Edition e{{{"FileVersion", "4.1.2005"}, {"ProductName", "Korvana 2005"}}};
         e.CountNul = false;
         return EditionBlock(e);
       }(),
       true},
      // A stand-in edition: the same product, another file version.
      {"another file version", EditionBlock("Korvana 2005", "4.1.2006"), false},
      {"a longer file version", EditionBlock("Korvana 2005", "4.1.2005.1"), false},
      {"another product name", EditionBlock("Korvana 2006", "4.1.2005"), false},
      {"a product name in another case", EditionBlock("KORVANA 2005", "4.1.2005"), false},
      {"another edition", EditionBlock("Korvana 2008", "4.1.2008"), false},
      {"no product name", EditionBlock(Edition{{{"FileVersion", "4.1.2005"}}}), false},
      {"no file version", EditionBlock(Edition{{{"ProductName", "Korvana 2005"}}}), false},
      {"no strings", EditionBlock(Edition{}), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsThisEdition(Of(c.candidate), Of(kOwn)), c.same) << c.what;
    EXPECT_EQ(IsThisEdition(Of(kOwn), Of(c.candidate)), c.same) << c.what << ", the other way";
  }
}

TEST(VersionBlockTest, AFileWithoutABlockIsNoEditionAndWithoutAnOwnBlockEveryOneIs) {
  const Bytes other = EditionBlock("Korvana 2008", "4.1.2008");
  EXPECT_FALSE(IsThisEdition(VersionBlockBytes{}, Of(kOwn)));
  EXPECT_FALSE(IsThisEdition(VersionBlockBytes{}, VersionBlockBytes{}));
  // Without its own block the program cannot tell: it starts nothing.
  EXPECT_TRUE(IsThisEdition(Of(other), VersionBlockBytes{}));
  const Bytes damaged(kOwn.begin(), kOwn.begin() + 4);
  EXPECT_FALSE(IsThisEdition(Of(damaged), Of(kOwn)));
  EXPECT_TRUE(IsThisEdition(Of(other), Of(damaged)));
}

// Every prefix of a block and every corrupted length word: what is found
// lies inside the bytes given (the sanitizer build sees any read beyond),
// and a block cut before its strings has none of them. Each prefix is a
// copy of its own, so that a read past its end is a read past the memory.
TEST(VersionBlockTest, DamagedBlocksAreReadNoFurtherThanTheyHoldTogether) {
  for (size_t size = 0; size < kOwn.size(); ++size) {
    std::vector<unsigned char> cut(kOwn.begin(), kOwn.begin() + static_cast<long>(size));
    VersionBlockBytes block{cut.empty() ? nullptr : cut.data(), cut.size()};
    for (const char* key : kEditionKeys) {
      VersionString value;
      if (FindVersionString(block, key, &value)) {
        ADD_FAILURE() << key << " found in a block cut to " << size << " bytes";
      }
    }
    EXPECT_FALSE(IsThisEdition(block, Of(kOwn))) << size;
  }
  for (size_t at = 0; at + 1 < kOwn.size(); at += 2) {
    for (uint16_t word : std::vector<uint16_t>{0, 1, 5, 6, 0x7FFF, 0xFFFF}) {
      Bytes damaged = kOwn;
      version_block_builder::PutWord(damaged, at, word);
      for (const char* key : kEditionKeys) {
        VersionString value;
        if (!FindVersionString(Of(damaged), key, &value)) continue;
        EXPECT_GE(value.Units, damaged.data()) << at << " " << word;
        EXPECT_LE(value.Units + 2 * value.Length, damaged.data() + damaged.size())
            << at << " " << word;
      }
    }
  }
}

// Where the node whose key is `key` starts in `block`: six bytes before its
// key, in UTF-16 with its NUL.
size_t NodeAt(const Bytes& block, const std::string& key) {
  Bytes units;
  for (char c : key + '\0') {
    units.push_back(static_cast<unsigned char>(c));
    units.push_back(0);
  }
  auto found = std::search(block.begin(), block.end(), units.begin(), units.end());
  EXPECT_NE(found, block.end()) << key;
  return static_cast<size_t>(found - block.begin()) - 6;
}

// A node that gives itself more bytes than its block, or its parent, holds
// is no node, even when all that is looked for lies inside: the bytes past
// the end would otherwise be read as its further children.
TEST(VersionBlockTest, ANodeLongerThanItsBlockIsNoNode) {
  struct Case {
    const char* what;
    size_t at;      // the node's length word
    size_t excess;  // how many bytes the node claims beyond what it has
  };
  const size_t stringFileInfo = NodeAt(kOwn, "StringFileInfo");
  const size_t varFileInfo = NodeAt(kOwn, "VarFileInfo");
  ASSERT_LT(stringFileInfo, varFileInfo);
  const Case cases[] = {
      {"the root, by two bytes", 0, 2},
      {"the root, by far", 0, 0x7FFF},
      {"its last child", varFileInfo, 2},
  };
  for (const Case& c : cases) {
    // The bytes in a block of their own, so that a read past them is a
    // read past the memory.
    Bytes damaged = kOwn;
    const size_t has = c.at == 0 ? kOwn.size() : kOwn.size() - c.at;
    const size_t claimed = has + c.excess > 0xFFFF ? 0xFFFF : has + c.excess;
    version_block_builder::PutWord(damaged, c.at, static_cast<uint16_t>(claimed));
    EXPECT_EQ(Find(damaged, "FileVersion"), "(none)") << c.what;
    EXPECT_EQ(Find(damaged, "ProductName"), "(none)") << c.what;
    EXPECT_FALSE(IsThisEdition(Of(damaged), Of(kOwn))) << c.what;
  }
}

// A node that ends inside its key, before the key's NUL, is no node: its
// last character is no end of the key, nor is what follows the node.
TEST(VersionBlockTest, ANodeWhoseKeyRunsToItsEndIsNoNode) {
  for (const char* key : {"FileVersion", "ProductName"}) {
    Bytes damaged = kOwn;
    const size_t at = NodeAt(kOwn, key);
    // The length word, the value's length and the type, then the key's
    // characters up to the node's end.
    version_block_builder::PutWord(damaged, at, static_cast<uint16_t>(6 + 2 * std::strlen(key)));
    EXPECT_EQ(Find(damaged, key), "(none)") << key;
    EXPECT_FALSE(IsThisEdition(Of(damaged), Of(kOwn))) << key;
  }
}

}  // namespace
