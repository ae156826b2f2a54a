// The version block reader and the guard against starting a copy of this
// very edition, on blocks as they might come from any program file.
//
// Input: its first byte chooses what the rest is.
//   even: the rest is a block as it stands, damaged or not. Whatever is
//     found lies inside its bytes; the guard compares it with a real
//     edition's block either way round without reading beyond either, and
//     takes it for itself exactly when both strings it compares are found.
//   odd: the rest gives two editions' product names and file versions
//     (four texts, each a length byte and its bytes). Their blocks, laid
//     out as the resource compiler lays them out, are one edition exactly
//     when both strings are equal; then the first block is cut at a length
//     the input gives, which must make it no edition.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "version_block.h"
#include "version_block_builder.h"

namespace {

using version_block_builder::Bytes;

VersionBlockBytes Of(const Bytes& bytes) {
  return VersionBlockBytes{bytes.empty() ? nullptr : bytes.data(), bytes.size()};
}

void CheckInside(const Bytes& block, const VersionString& value) {
  FUZZ_CHECK(value.Units >= block.data());
  FUZZ_CHECK(value.Units + 2 * value.Length <= block.data() + block.size());
}

void CheckRawBlock(const Bytes& block) {
  bool both = true;
  for (const char* key : kEditionKeys) {
    VersionString value;
    if (FindVersionString(Of(block), key, &value)) {
      CheckInside(block, value);
    } else {
      both = false;
    }
  }
  FUZZ_CHECK(IsThisEdition(Of(block), Of(block)) == both);
  const Bytes edition = version_block_builder::EditionBlock("Korvana 2005", "4.1.2005");
  bool asCandidate = IsThisEdition(Of(block), Of(edition));
  bool asOwn = IsThisEdition(Of(edition), Of(block));
  // A candidate lacking either string is never this edition; one that has
  // both compares the same either way round.
  if (both) {
    FUZZ_CHECK(asCandidate == asOwn);
  } else {
    FUZZ_CHECK(!asCandidate);
  }
}

std::string Field(FuzzInput& input) {
  uint8_t length = input.Byte();
  std::string text;
  for (uint8_t i = 0; i < length; ++i) {
    char c = static_cast<char>(input.Byte());
    // A NUL would end the string inside the block; the guard compares
    // strings up to their NUL, so leave it out of the texts.
    if (c != '\0') text += c;
  }
  return text;
}

void CheckTwoEditions(FuzzInput& input) {
  std::string productA = Field(input), versionA = Field(input);
  std::string productB = Field(input), versionB = Field(input);
  uint16_t cut = input.Word();
  const Bytes a = version_block_builder::EditionBlock(productA, versionA);
  const Bytes b = version_block_builder::EditionBlock(productB, versionB);
  bool same = productA == productB && versionA == versionB;
  FUZZ_CHECK(IsThisEdition(Of(a), Of(b)) == same);
  FUZZ_CHECK(IsThisEdition(Of(b), Of(a)) == same);
  FUZZ_CHECK(IsThisEdition(Of(a), Of(a)));

  if (cut < a.size()) {
    const Bytes damaged(a.begin(), a.begin() + cut);
    FUZZ_CHECK(!IsThisEdition(Of(damaged), Of(b)));
    for (const char* key : kEditionKeys) {
      VersionString value;
      FUZZ_CHECK(!FindVersionString(Of(damaged), key, &value));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  if (input.Byte() % 2 == 0) {
    std::string_view rest = input.Rest();
    CheckRawBlock(Bytes(rest.begin(), rest.end()));
  } else {
    CheckTwoEditions(input);
  }
  return 0;
}
