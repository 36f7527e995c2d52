#include <gtest/gtest.h>

#include <vector>

#include "base/streams.h"
#include "styles/styles.h"
#include "tools/bookwriter/bookwriter.h"

namespace {

class StyleTable : public ::testing::Test {
 protected:
  void Load(const std::vector<StyleSpec>& styles) {
    TMemFile section(EncodeStyles(styles));
    Table.Load(section);
  }

  static std::vector<StyleSpec> WithPresets(std::vector<StyleSpec> later) {
    std::vector<StyleSpec> all = PresetStyles();
    all.insert(all.end(), later.begin(), later.end());
    return all;
  }

  TStyleTable Table;
};

TEST_F(StyleTable, PresetsAfterResetAreFiveWithTheirKinds) {
  Table.Add(TStyle(skSpace));
  Table.Reset();
  ASSERT_EQ(Table.Count(), 5);
  const uint8_t kinds[] = {skNone, skChar, skGif, skNone, skNone};
  for (int i = 0; i < 5; ++i) {
    ASSERT_NE(Table.Get(i), nullptr);
    EXPECT_EQ(Table.KindOf(i), kinds[i]) << i;
    EXPECT_TRUE(Table.Get(i)->Link.empty());
    EXPECT_TRUE(Table.Get(i)->Font->Name.empty());
  }
}

TEST_F(StyleTable, TablesDoNotShareTheirStyles) {
  TStyleTable other;
  Load(WithPresets({StyleSpec::TextStyle("arial", 12)}));
  other.Add(TStyle(skGif));
  ASSERT_EQ(Table.Count(), 6);
  ASSERT_EQ(other.Count(), 6);
  EXPECT_EQ(Table.KindOf(5), skSpace);
  EXPECT_EQ(other.KindOf(5), skGif);
  other.Reset();
  EXPECT_EQ(Table.Count(), 6);
}

TEST_F(StyleTable, NumbersOutsideTheTableHaveNoStyleAndKindNone) {
  EXPECT_EQ(Table.Get(-1), nullptr);
  EXPECT_EQ(Table.Get(5), nullptr);
  EXPECT_EQ(Table.Get(65535), nullptr);
  EXPECT_EQ(Table.KindOf(5), skNone);
  EXPECT_EQ(Table.KindOf(-7), skNone);
}

TEST_F(StyleTable, EveryPresetMatchesControlStyle) {
  EXPECT_EQ(Table.Find(TStyle(skChar)), 0);
  EXPECT_EQ(Table.Find(TStyle(skGif)), 0);
  TStyle linked(skChar);
  linked.Link = "#x";
  EXPECT_EQ(Table.Find(linked), -1);
  EXPECT_EQ(Table.FindOrAdd(linked), 5);
  EXPECT_EQ(Table.FindOrAdd(linked), 5);
  EXPECT_EQ(Table.Count(), 6);
}

TEST_F(StyleTable, SameStyleRule) {
  TStyle a(skSpace), b(skSpace);
  a.Font->SetName("Arial");
  b.Font->SetName("arial");
  EXPECT_EQ(a.Font->NameSum, 489);
  EXPECT_EQ(b.Font->NameSum, 521);
  EXPECT_FALSE(SameStyle(a, b));
  a.Font->SetName("ab");
  b.Font->SetName("ba");
  EXPECT_TRUE(SameStyle(a, b));
  b.Link = "mailto:x";
  EXPECT_FALSE(SameStyle(a, b));  // links are compared exactly

  // Same non-Space kind: fonts not looked at.
  TStyle c(skGif), d(skGif);
  c.Font->Size = 10;
  d.Font->Size = 12;
  EXPECT_TRUE(SameStyle(c, d));
  // Different kinds: the fonts decide.
  TStyle e(skChar);
  e.Font->Size = 10;
  EXPECT_TRUE(SameStyle(c, e));
  e.Font->Size = 11;
  EXPECT_FALSE(SameStyle(c, e));
}

TEST_F(StyleTable, AssignRecomputesNameSum) {
  TStyle source(skSpace);
  source.Font->Name = "Arial";
  source.Font->NameSum = 7;  // as a damaged record might store it
  source.Font->Flags = sfBold | sfUnderline;
  source.Font->Size = 12;
  source.Font->Color = 0x00112233;
  source.Link = "http://x";
  TStyle copy(source);
  EXPECT_EQ(copy.Font->NameSum, 489);
  EXPECT_EQ(copy.Font->Name, "Arial");
  EXPECT_EQ(copy.Font->Flags, sfBold | sfUnderline);
  EXPECT_EQ(copy.Font->Size, 12);
  EXPECT_EQ(copy.Font->Color, 0x00112233u);
  EXPECT_EQ(copy.Link, "http://x");
  EXPECT_EQ(copy.Kind, skSpace);
  EXPECT_NE(copy.Font.get(), source.Font.get());
}

TEST_F(StyleTable, PresetRecordsAreMatchedNotAppended) {
  Load(PresetStyles());
  EXPECT_EQ(Table.Count(), 5);
}

TEST_F(StyleTable, LaterRecordsAreAppendedInOrder) {
  Load(WithPresets({StyleSpec::TextStyle("arial", 12), StyleSpec::LinkedPicture("#chapter1"),
                    StyleSpec::TextStyle("arial", 12, sfItalic, 0x000000FF),
                    StyleSpec::LinkedPicture("http://example.org", skGif)}));
  ASSERT_EQ(Table.Count(), 9);
  EXPECT_EQ(Table.KindOf(5), skSpace);
  EXPECT_EQ(Table.Get(5)->Font->Name, "arial");
  EXPECT_EQ(Table.Get(5)->Font->Size, 12);
  EXPECT_EQ(Table.Get(6)->Link, "#chapter1");
  EXPECT_EQ(Table.KindOf(6), skChar);
  EXPECT_EQ(Table.Get(7)->Font->Flags, sfItalic);
  EXPECT_EQ(Table.Get(7)->Font->Color, 0x000000FFu);
  EXPECT_EQ(Table.Get(8)->Link, "http://example.org");
  EXPECT_EQ(Table.KindOf(8), skGif);
}

TEST_F(StyleTable, NameSumQuirkDecidesWhatIsAppended) {
  Load(WithPresets({StyleSpec::TextStyle("ab", 12), StyleSpec::TextStyle("ba", 12),
                    StyleSpec::TextStyle("Arial", 12), StyleSpec::TextStyle("arial", 12)}));
  ASSERT_EQ(Table.Count(), 8);  // "ba" matched "ab"; "Arial" and "arial" differ
  EXPECT_EQ(Table.Get(5)->Font->Name, "ab");
  EXPECT_EQ(Table.Get(6)->Font->Name, "Arial");
  EXPECT_EQ(Table.Get(7)->Font->Name, "arial");
}

TEST_F(StyleTable, StoredNameSumIsUsedForMatching) {
  // The first record is appended with its sum recomputed (489); the second,
  // a different face whose stored sum happens to be 489, then matches it.
  StyleSpec first = StyleSpec::TextStyle("Arial", 12);
  first.NameSum = 0;
  StyleSpec second = StyleSpec::TextStyle("zz", 12);
  second.NameSum = 489;
  Load(WithPresets({first, second}));
  ASSERT_EQ(Table.Count(), 6);
  EXPECT_EQ(Table.Get(5)->Font->NameSum, 489);
}

TEST_F(StyleTable, LoadingMatchesFindOrAddRecordByRecord) {
  // Records drawn from small value ranges so that many collide, by link,
  // kind and font, with presets and with each other.
  std::vector<StyleSpec> records = PresetStyles();
  const char* links[] = {"", "#a", "#b"};
  const char* faces[] = {"", "ab", "ba", "Arial", "arial"};
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  for (int i = 0; i < 300; ++i) {
    StyleSpec s =
        StyleSpec::TextStyle(faces[next(5)], static_cast<int32_t>(next(2)) * 12,
                             static_cast<uint8_t>(next(2)), 0, static_cast<uint8_t>(next(5)));
    s.Link = links[next(3)];
    if (next(4) == 0) s.NameSum = static_cast<int32_t>(next(600));  // stored sums need not be right
    records.push_back(s);
  }
  Load(records);
  std::vector<std::unique_ptr<TStyle>> loaded;
  for (int i = 0; i < Table.Count(); ++i) loaded.push_back(std::make_unique<TStyle>(*Table.Get(i)));

  Table.Reset();
  TMemFile section(EncodeStyles(records));
  ReadU32(section);
  TStyle scratch;
  for (size_t i = 0; i < records.size(); ++i) {
    ASSERT_TRUE(scratch.ReadFrom(section));
    Table.FindOrAdd(scratch);
  }
  ASSERT_EQ(Table.Count(), static_cast<int>(loaded.size()));
  for (int i = 0; i < Table.Count(); ++i) {
    const TStyle& a = *loaded[static_cast<size_t>(i)];
    const TStyle& b = *Table.Get(i);
    EXPECT_EQ(a.Kind, b.Kind) << i;
    EXPECT_EQ(a.Link, b.Link) << i;
    EXPECT_EQ(a.Font->Name, b.Font->Name) << i;
    EXPECT_EQ(a.Font->Size, b.Font->Size) << i;
    EXPECT_EQ(a.Font->Flags, b.Font->Flags) << i;
  }
}

TEST_F(StyleTable, EmptyRecordIsTwentyTwoBytes) {
  StyleSpec empty;
  std::vector<uint8_t> bytes = EncodeStyleRecord(empty);
  bytes.push_back(0xEE);
  TMemFile stream(bytes);
  TStyle style(skGif);
  ASSERT_TRUE(style.ReadFrom(stream));
  EXPECT_EQ(stream.Position(), 22);
  EXPECT_EQ(style.Kind, skNone);
}

TEST_F(StyleTable, ReadFromTakesEveryFieldAsStored) {
  StyleSpec spec = StyleSpec::TextStyle("Face", 9, sfStrikeOut, 0x00ABCDEF);
  spec.NameSum = -3;
  spec.Link = "#end";
  TMemFile stream(EncodeStyleRecord(spec));
  TStyle style;
  TStyleFont* font = style.Font.get();
  ASSERT_TRUE(style.ReadFrom(stream));
  EXPECT_EQ(style.Font.get(), font);  // the font object is reused
  EXPECT_EQ(font->Name, "Face");
  EXPECT_EQ(font->Flags, sfStrikeOut);
  EXPECT_EQ(font->Size, 9);
  EXPECT_EQ(font->Color, 0x00ABCDEFu);
  EXPECT_EQ(font->NameSum, -3);
  EXPECT_EQ(style.Kind, skSpace);
  EXPECT_EQ(style.Link, "#end");
}

// ---- Damaged sections -------------------------------------------------------

TEST_F(StyleTable, SectionShorterThanItsCountStopsAtTheEnd) {
  std::vector<uint8_t> bytes = EncodeStyles(
      WithPresets({StyleSpec::TextStyle("arial", 12), StyleSpec::LinkedPicture("#c")}));
  bytes[0] = 200;  // the count claims far more records than follow
  TMemFile section(bytes);
  Table.Load(section);
  EXPECT_EQ(Table.Count(), 7);
}

TEST_F(StyleTable, RecordCutOffIsNotAdded) {
  std::vector<uint8_t> bytes = EncodeStyles(WithPresets(
      {StyleSpec::TextStyle("arial", 12), StyleSpec::LinkedPicture("#a-rather-long-link")}));
  for (size_t cut = 1; cut < 25; ++cut) {
    Table.Reset();
    TMemFile section(std::vector<uint8_t>(bytes.begin(), bytes.end() - static_cast<long>(cut)));
    Table.Load(section);
    EXPECT_EQ(Table.Count(), 6) << cut;
  }
}

TEST_F(StyleTable, HugeLengthsDoNotAllocate) {
  std::vector<uint8_t> bytes;
  PutU32(bytes, 0xFFFFFFFFu);  // count
  PutU32(bytes, 0xFFFFFFF0u);  // name length far beyond the data
  bytes.insert(bytes.end(), 30, 'x');
  TMemFile section(bytes);
  Table.Load(section);
  EXPECT_EQ(Table.Count(), 5);

  bytes.clear();
  PutU32(bytes, 1);
  PutU32(bytes, 0);
  PutU8(bytes, 0);
  PutI32(bytes, 0);
  PutU32(bytes, 0);
  PutI32(bytes, 0);
  PutU8(bytes, 1);
  PutU32(bytes, 0x7FFFFFFFu);  // link length
  TMemFile second(bytes);
  Table.Load(second);
  EXPECT_EQ(Table.Count(), 5);

  TMemFile empty;
  Table.Load(empty);
  EXPECT_EQ(Table.Count(), 5);
}

}  // namespace
