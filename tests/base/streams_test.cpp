// Byte streams: the memory, block and disk streams and the base rules.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include "base/streams.h"
#include "base/disk_file.h"

namespace fs = std::filesystem;

namespace {

// Takes ints so that tests can list plain numbers without a cast on each one. Values are cut to
// their low eight bits.
std::vector<uint8_t> Bytes(std::initializer_list<int> v) {
  std::vector<uint8_t> out;
  for (int b : v) out.push_back(static_cast<uint8_t>(b));
  return out;
}

// A scratch directory per test, removed afterwards.
class DiskTest : public ::testing::Test {
 protected:
  // The process id and the test's name keep tests that run at the same time apart. Anything left
  // under the same name by an earlier run is removed first, so each test starts with an empty
  // directory.
  void SetUp() override {
    auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    Dir = fs::temp_directory_path() /
          ("quillet-streams-" + std::to_string(::getpid()) + "-" + info->name());
    fs::remove_all(Dir);
    fs::create_directories(Dir);
  }
  void TearDown() override { fs::remove_all(Dir); }

  std::string PathOf(const std::string& name) const { return (Dir / name).string(); }
  // The temporary stream closes at the end of the statement, so the content is in the file before
  // a test opens it.
  void Put(const std::string& name, const std::string& content) const {
    std::ofstream(Dir / name, std::ios::binary) << content;
  }
  // A missing file reads as empty text, just like an empty one. A stream under test should be
  // closed first, so that its writes have arrived.
  std::string Get(const std::string& name) const {
    std::ifstream in(Dir / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  fs::path Dir;
};

}  // namespace

TEST(MemFile, NewStreamIsEmptyAndZeroReadChangesNothing) {
  TMemFile f;
  EXPECT_EQ(f.Size(), 0);
  EXPECT_EQ(f.Position(), 0);
  uint8_t b = 0x5A;
  EXPECT_EQ(f.Read(&b, 0), 0);
  EXPECT_EQ(b, 0x5A);
  EXPECT_EQ(f.Position(), 0);
  EXPECT_FALSE(f.RanShort());
}

// Seeking past the end is allowed and adds nothing by itself; the write then grows the stream to
// 10 + 4 = 14 bytes.
TEST(MemFile, WriteBeyondEndZeroFillsTheGap) {
  TMemFile f;
  f.Seek(10);
  f.Write("abcd", 4);
  EXPECT_EQ(f.Size(), 14);
  EXPECT_EQ(f.Position(), 14);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(f.Data[i], 0) << i;
  EXPECT_EQ(std::string(f.Data.begin() + 10, f.Data.end()), "abcd");
}

TEST(MemFile, OverwriteInsideKeepsSizeAndReadsBack) {
  TMemFile f(Bytes({1, 2, 3, 4, 5}));
  f.Seek(1);
  f.Write("\x09\x08", 2);
  EXPECT_EQ(f.Data, Bytes({1, 9, 8, 4, 5}));
  f.Seek(0);
  // Integers are stored low byte first, so 1, 9, 8, 4 read as 0x04080901.
  EXPECT_EQ(ReadU32(f), 0x04080901u);
  EXPECT_EQ(ReadU8(f), 5);
  EXPECT_FALSE(f.RanShort());
}

// The position changes only when it would lie past the new end: 3 stays 3 when the stream grows to
// 20, while 10 becomes 0 when it is emptied.
TEST(MemFile, SetSizeCutsAndExtendsAndClampsPosition) {
  TMemFile f(Bytes({1, 2, 3, 4, 5}));
  f.Seek(3);
  f.SetSize(20);
  EXPECT_EQ(f.Size(), 20);
  EXPECT_EQ(f.Position(), 3);
  EXPECT_EQ(std::vector<uint8_t>(f.Data.begin(), f.Data.begin() + 5), Bytes({1, 2, 3, 4, 5}));
  for (int i = 5; i < 20; ++i) EXPECT_EQ(f.Data[i], 0);

  f.Seek(10);
  f.SetSize(0);
  EXPECT_TRUE(f.Data.empty());
  EXPECT_EQ(f.Position(), 0);

  f.Seek(4);
  f.SetSize(-3);  // a negative size empties the stream rather than wrapping
  EXPECT_EQ(f.Size(), 0);
  EXPECT_EQ(f.Position(), 0);
}

// A memory stream always fills the whole buffer, with zeros where no data exists, and the return
// value tells how many bytes were real.
TEST(MemFile, ReadPastTheEndIsShortAndZeroesTheRest) {
  TMemFile f(Bytes({1, 2, 3, 4, 5}));
  f.Seek(3);
  std::array<uint8_t, 8> buf;
  buf.fill(0xAA);
  EXPECT_EQ(f.Read(buf.data(), 8), 2);
  EXPECT_EQ(buf[0], 4);
  EXPECT_EQ(buf[1], 5);
  for (size_t i = 2; i < buf.size(); ++i) EXPECT_EQ(buf[i], 0) << i;
  EXPECT_TRUE(f.RanShort());
  // The position moves by the 8 bytes asked for, not by the 2 found: 3 + 8 = 11. The next read
  // therefore starts beyond the end.
  EXPECT_EQ(f.Position(), 11);

  buf.fill(0xAA);
  EXPECT_EQ(f.Read(buf.data(), 4), 0);  // beyond the end: nothing, all zero
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(buf[3], 0);

  // The flag stays set until it is reset, so without this the check below would only see the
  // earlier short reads.
  f.ResetRanShort();
  f.Seek(-2);  // before the start: nothing exists there either
  buf.fill(0xAA);
  // Positions -2 to 1 would overlap the first two bytes, yet a read that starts before 0 gives
  // none of them.
  EXPECT_EQ(f.Read(buf.data(), 4), 0);
  EXPECT_EQ(buf[0], 0);
  EXPECT_TRUE(f.RanShort());
}

// A negative count is treated as nothing to do: the buffer, the data, the position and the
// short-read flag all stay as they were.
TEST(MemFile, NegativeCountsDoNothing) {
  TMemFile f(Bytes({1, 2, 3}));
  f.Seek(1);
  uint8_t b = 0x77;
  EXPECT_EQ(f.Read(&b, -1), 0);
  EXPECT_EQ(b, 0x77);
  f.Write(&b, -5);
  EXPECT_EQ(f.Data, Bytes({1, 2, 3}));
  EXPECT_EQ(f.Position(), 1);
  EXPECT_FALSE(f.RanShort());

  f.Seek(-4);
  f.Write("x", 1);  // no bytes live before position 0
  EXPECT_EQ(f.Data, Bytes({1, 2, 3}));
}

TEST(MemFile, ShortIntegerReadZeroFillsMissingBytes) {
  TMemFile f(Bytes({0x34, 0x12}));
  // The two missing high bytes count as zero, giving 0x00001234. The value alone looks normal, so
  // only RanShort tells that the data ended early.
  EXPECT_EQ(ReadU32(f), 0x1234u);
  EXPECT_TRUE(f.RanShort());
  TMemFile g(Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x02}));
  EXPECT_EQ(ReadI32(g), -1);
  EXPECT_EQ(ReadU16(g), 0x0201);
  // Using up the last byte exactly is not a short read.
  EXPECT_FALSE(g.RanShort());
}

TEST(PtrFile, LengthZeroReportsMinusOneAndReadsNothing) {
  uint8_t block[4] = {1, 2, 3, 4};
  TPtrFile f(static_cast<const void*>(block), 0);
  // A block of length 0 reports -1, unlike an empty memory stream, which reports 0. Code that
  // compares sizes has to allow for both.
  EXPECT_EQ(f.Size(), -1);
  uint8_t b = 0xAA;
  EXPECT_EQ(f.Read(&b, 1), 0);
  EXPECT_EQ(b, 0);
  EXPECT_TRUE(f.RanShort());
}

// Here SetSize only records a number. The position stays at 8 although the size is now 2, where a
// memory stream would pull it back.
TEST(PtrFile, SetSizeRecordsLengthWithoutClampingOrWidening) {
  const uint8_t block[4] = {1, 2, 3, 4};
  TPtrFile f(block, 4);
  f.Seek(8);
  f.SetSize(2);
  EXPECT_EQ(f.Size(), 2);
  EXPECT_EQ(f.Position(), 8);

  // A larger recorded length does not let reads leave the block.
  f.SetSize(100);
  f.Seek(2);
  std::array<uint8_t, 6> buf;
  buf.fill(0xAA);
  // Reads are bounded by the real block of 4 bytes, not by the recorded 100: from position 2 there
  // are 2 bytes, then four zeros, and the position still moves by all 6.
  EXPECT_EQ(f.Read(buf.data(), 6), 2);
  EXPECT_EQ(buf[0], 3);
  EXPECT_EQ(buf[1], 4);
  EXPECT_EQ(buf[2], 0);
  EXPECT_EQ(buf[5], 0);
  EXPECT_EQ(f.Position(), 8);
}

TEST(PtrFile, ReadsInPlaceWithoutCopyingTheBlock) {
  const uint8_t block[6] = {0x78, 0x56, 0x34, 0x12, 9, 8};
  TPtrFile f(block, 6);
  EXPECT_EQ(ReadU32(f), 0x12345678u);
  EXPECT_EQ(ReadU8(f), 9);
  EXPECT_EQ(f.Block, block);
  EXPECT_FALSE(f.RanShort());
}

TEST(PtrFile, ConstBlockIsReadOnlyWritableBlockStaysInside) {
  const uint8_t ro[3] = {1, 2, 3};
  TPtrFile r(ro, 3);
  // Built from a const pointer, the stream ignores the write without raising an error.
  r.Write("zz", 2);
  EXPECT_EQ(ro[0], 1);

  uint8_t rw[6] = {1, 2, 3, 4, 0xEE, 0xEE};  // the stream owns only the first 4
  // The cast chooses the constructor for a writable block; a pointer to const gives a read-only
  // stream.
  TPtrFile w(static_cast<void*>(rw), 4);
  w.Seek(2);
  w.Write("abcd", 4);  // only the 2 bytes inside the block are written
  EXPECT_EQ(rw[2], 'a');
  EXPECT_EQ(rw[3], 'b');
  EXPECT_EQ(rw[4], 0xEE);
  EXPECT_EQ(rw[5], 0xEE);
  // As with reads, the position moves by the full count, 2 + 4 = 6, although only two bytes were
  // stored.
  EXPECT_EQ(w.Position(), 6);
}

namespace {
// The base stream as itself: only the abstract operations are given.
class BareFile : public TFile {
 public:
  // A fixed size, smaller than the position the test seeks to, so that the base SetSize has
  // something to pull back.
  int32_t Size() override { return 4; }
  int32_t Position() override { return Pos; }
  void Seek(int32_t n) override { Pos = n; }
  int32_t Pos = 0;
};
// Leaves Seek, Read, Write and SetSize to the base class, so the test sees their default
// behaviour.
class BaseOnly : public TFile {
 public:
  int32_t Size() override { return 0; }
  int32_t Position() override { return 0; }
};
}  // namespace

TEST(BaseFile, ReadsNothingSeekAndWriteDoNothing) {
  BaseOnly f;
  uint8_t b = 0x33;
  EXPECT_EQ(f.Read(&b, 1), 0);
  // The base Read leaves the buffer alone, while the memory and block streams fill it with zeros.
  EXPECT_EQ(b, 0x33);
  f.Seek(5);
  f.Write(&b, 1);
  EXPECT_EQ(f.Position(), 0);

  BareFile g;
  g.Seek(9);
  // The base class cannot resize, so the 0 has no effect on Size(); the position goes from 9 to 4,
  // not to 0.
  g.SetSize(0);  // the base rule pulls the position back to Size()
  EXPECT_EQ(g.Position(), 4);
}

TEST_F(DiskTest, CreateNewReplacesAnExistingFile) {
  Put("a.bin", "old content");
  {
    // The inner scope closes the file before Get reads it back.
    auto f = TDiskFile::CreateNew(PathOf("a.bin"));
    ASSERT_TRUE(f->IsOpen());
    EXPECT_EQ(f->Size(), 0);
    f->Write("new", 3);
    EXPECT_EQ(f->Position(), 3);
  }
  EXPECT_EQ(Get("a.bin"), "new");
}

TEST_F(DiskTest, OpenOrCreateKeepsContentOrCreatesEmpty) {
  Put("b.bin", "hello");
  {
    auto f = TDiskFile::OpenOrCreate(PathOf("b.bin"));
    EXPECT_EQ(f->Size(), 5);
    EXPECT_EQ(f->Position(), 0);
    char buf[5];
    EXPECT_EQ(f->Read(buf, 5), 5);
    EXPECT_EQ(std::string(buf, 5), "hello");
  }
  EXPECT_EQ(Get("b.bin"), "hello");

  EXPECT_FALSE(fs::exists(Dir / "c.bin"));
  auto g = TDiskFile::OpenOrCreate(PathOf("c.bin"));
  EXPECT_TRUE(fs::exists(Dir / "c.bin"));
  EXPECT_EQ(g->Size(), 0);
}

// A disk file can only be made shorter this way: asking for 50 leaves it at 10 bytes, where a
// memory stream would grow. The position follows only when it lies past the cut, as 8 does when
// the size becomes 6.
TEST_F(DiskTest, SetSizeCutsButNeverExtends) {
  Put("d.bin", "0123456789");
  auto f = TDiskFile::OpenOrCreate(PathOf("d.bin"));
  f->Seek(4);
  f->SetSize(50);
  EXPECT_EQ(f->Size(), 10);
  EXPECT_EQ(f->Position(), 4);

  f->Seek(8);
  f->SetSize(6);
  EXPECT_EQ(f->Size(), 6);
  EXPECT_EQ(f->Position(), 6);

  f->SetSize(0);
  EXPECT_EQ(f->Size(), 0);
  EXPECT_EQ(f->Position(), 0);
  f.reset();
  EXPECT_EQ(Get("d.bin"), "");
}

TEST_F(DiskTest, ReadAtTheEndIsShort) {
  Put("e.bin", "abc");
  auto f = TDiskFile::OpenOrCreate(PathOf("e.bin"));
  f->Seek(1);
  char buf[8] = {};
  EXPECT_EQ(f->Read(buf, 8), 2);
  EXPECT_EQ(std::string(buf, 2), "bc");
  EXPECT_TRUE(f->RanShort());
  EXPECT_EQ(f->Read(buf, 8), 0);
}

// A missing file and a directory both give a null pointer, so callers must test the result before
// using it. The other two ways of opening return an object even on failure.
TEST_F(DiskTest, OpenForReadingNeverCreatesOrChanges) {
  EXPECT_EQ(TDiskFile::OpenForReading(PathOf("missing.bin")), nullptr);
  EXPECT_FALSE(fs::exists(Dir / "missing.bin"));
  fs::create_directory(Dir / "adir");
  EXPECT_EQ(TDiskFile::OpenForReading(PathOf("adir")), nullptr);

  Put("book.bin", "container");
  auto f = TDiskFile::OpenForReading(PathOf("book.bin"));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Size(), 9);
  f->Write("XX", 2);
  f->SetSize(0);
  // Makes the read independent of where the ignored write and resize left the position.
  f->Seek(0);
  char buf[9];
  EXPECT_EQ(f->Read(buf, 9), 9);
  EXPECT_EQ(std::string(buf, 9), "container");
  f.reset();
  EXPECT_EQ(Get("book.bin"), "container");
}

// Missing parent directories are not created. The object that comes back can still be called: it
// reads nothing, drops writes and stays at size and position 0, so IsOpen is the way to notice the
// failure.
TEST_F(DiskTest, FailedOpenReadsNothingAndLeavesTheBuffer) {
  auto f = TDiskFile::CreateNew(PathOf("no/such/dir/x.bin"));
  EXPECT_FALSE(f->IsOpen());
  char buf[3] = {'q', 'q', 'q'};
  EXPECT_EQ(f->Read(buf, 3), 0);
  EXPECT_EQ(buf[0], 'q');
  f->Write("abc", 3);
  EXPECT_EQ(f->Size(), 0);
  EXPECT_EQ(f->Position(), 0);
}
