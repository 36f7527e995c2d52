// The fonts section of a bound reader: what quillet-bind writes, the reader
// reads back, and a damaged section never makes it read outside the bytes.
#include <gtest/gtest.h>

#include <cstring>

#include "book/carried_fonts.h"

namespace {

TCarriedFonts TwoFilesThreeFaces() {
  TCarriedFonts fonts;
  fonts.Files.push_back({'r', 'e', 'g', 'u', 'l', 'a', 'r'});
  fonts.Files.push_back({'b', 'o', 'l', 'd'});
  fonts.Faces.push_back({"Liberation Serif", false, false, false, false, 0, 0});
  fonts.Faces.push_back({"Liberation Serif", true, false, false, false, 1, 0});
  fonts.Faces.push_back({"Caf\xe9 Sans", true, true, true, true, 1, 2});  // code page 1252 name
  return fonts;
}

std::string BytesOf(const TCarriedFaceView& v) {
  return std::string(reinterpret_cast<const char*>(v.Data), static_cast<size_t>(v.Size));
}

}  // namespace

TEST(CarriedFonts, SectionRoundTrip) {
  const std::vector<uint8_t> section = WriteCarriedFonts(TwoFilesThreeFaces());
  const std::vector<TCarriedFaceView> faces = ReadCarriedFonts(section.data(), section.size());
  ASSERT_EQ(faces.size(), 3u);
  EXPECT_EQ(faces[0].Face.Family, "Liberation Serif");
  EXPECT_FALSE(faces[0].Face.Bold);
  EXPECT_EQ(BytesOf(faces[0]), "regular");
  EXPECT_TRUE(faces[1].Face.Bold);
  EXPECT_EQ(BytesOf(faces[1]), "bold");
  EXPECT_EQ(faces[2].Face.Family, "Caf\xe9 Sans");
  EXPECT_TRUE(faces[2].Face.Bold && faces[2].Face.Italic && faces[2].Face.Embolden &&
              faces[2].Face.Oblique);
  EXPECT_EQ(faces[2].Face.Index, 2u);
  EXPECT_EQ(faces[2].Data, faces[1].Data);  // one file, two faces
}

TEST(CarriedFonts, EveryTruncationReadsInsideTheBytes) {
  const std::vector<uint8_t> section = WriteCarriedFonts(TwoFilesThreeFaces());
  for (size_t n = 0; n < section.size(); ++n) {
    // A copy of exactly n bytes, so that the address checker sees any read past it.
    std::vector<uint8_t> cut(section.begin(), section.begin() + static_cast<long>(n));
    for (const TCarriedFaceView& f : ReadCarriedFonts(cut.data(), cut.size())) {
      ASSERT_GE(f.Data, cut.data());
      ASSERT_LE(f.Data + f.Size, cut.data() + cut.size()) << n;
    }
  }
}

TEST(CarriedFonts, DamagedCountsAndReferencesAreSkipped) {
  std::vector<uint8_t> section = WriteCarriedFonts(TwoFilesThreeFaces());
  std::vector<uint8_t> hugeCount = section;
  std::memset(hugeCount.data(), 0xFF, 4);  // four thousand million files
  EXPECT_TRUE(ReadCarriedFonts(hugeCount.data(), hugeCount.size()).empty());

  // The first face's file number points past the two files: that face goes,
  // the others stay.
  std::vector<uint8_t> badFile = section;
  const size_t firstFace = 4 + 2 * 16 + 4;
  badFile[firstFace + 1] = 7;
  const auto faces = ReadCarriedFonts(badFile.data(), badFile.size());
  ASSERT_EQ(faces.size(), 2u);
  EXPECT_TRUE(faces[0].Face.Bold);

  // A file whose length runs past the section is not given out.
  std::vector<uint8_t> longFile = section;
  longFile[4 + 8] = 0xF0;  // file 0's length
  for (const TCarriedFaceView& f : ReadCarriedFonts(longFile.data(), longFile.size()))
    EXPECT_NE(f.Face.File, 0u);
  EXPECT_TRUE(ReadCarriedFonts(nullptr, 100).empty());
}

// A face listed again (its family in other letter case counts as the same)
// is left out and counted; the first of them stands.
TEST(CarriedFonts, RepeatedFacesAreLeftOutAndCounted) {
  TCarriedFonts fonts = TwoFilesThreeFaces();
  fonts.Faces.push_back({"LIBERATION serif", false, false, false, false, 1, 0});
  fonts.Faces.push_back({"Liberation Serif", true, false, false, false, 0, 0});
  fonts.Faces.push_back({"Liberation Serif", false, true, false, false, 0, 0});  // italic: new
  const std::vector<uint8_t> section = WriteCarriedFonts(fonts);
  uint64_t repeated = 99;
  const std::vector<TCarriedFaceView> faces =
      ReadCarriedFonts(section.data(), section.size(), &repeated);
  EXPECT_EQ(repeated, 2u);
  ASSERT_EQ(faces.size(), 4u);
  EXPECT_EQ(BytesOf(faces[0]), "regular");
  EXPECT_EQ(BytesOf(faces[1]), "bold");
  EXPECT_TRUE(faces[3].Face.Italic);
}
