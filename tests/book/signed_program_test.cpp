// A Windows program signed after binding carries a certificate table after
// the book's trailer: the trailer is found before it, by the readers and
// the tools alike, and a program with no book is told as such.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/book_error.h"
#include "base/streams.h"
#include "book/book_file.h"
#include "book/book_source.h"
#include "tests/book/corpus.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t PeAt = 0x80, OptionalAt = PeAt + 24, SecurityAt = OptionalAt + 144;

// The headers of a PE32+ image as far as the security directory, zeros after.
std::vector<uint8_t> BareProgram(uint16_t optionalMagic = 0x20B) {
  std::vector<uint8_t> image(1024, 0);
  image[0] = 'M';
  image[1] = 'Z';
  PokeU32At(image, 0x3C, PeAt);
  PokeU32At(image, PeAt, 0x00004550);  // "PE\0\0"
  image[OptionalAt] = static_cast<uint8_t>(optionalMagic);
  image[OptionalAt + 1] = static_cast<uint8_t>(optionalMagic >> 8);
  return image;
}

// The program with a payload of length bytes and its trailer appended.
std::vector<uint8_t> Bound(std::vector<uint8_t> program, size_t length = 100) {
  const size_t offset = program.size();
  program.insert(program.end(), length, 0x41);
  const std::vector<uint8_t> trailer = MakeBoundTrailer(offset, length);
  program.insert(program.end(), trailer.begin(), trailer.end());
  return program;
}

// As signing does it: zeros to a multiple of 8, then the certificate table
// the security directory names.
std::vector<uint8_t> Signed(std::vector<uint8_t> program, size_t tableSize = 72) {
  program.resize((program.size() + 7) / 8 * 8, 0);
  PokeU32At(program, SecurityAt, static_cast<uint32_t>(program.size()));
  PokeU32At(program, SecurityAt + 4, static_cast<uint32_t>(tableSize));
  program.insert(program.end(), tableSize, 0x5A);
  return program;
}

TEST(SignedProgram, TheTrailerIsFoundBeforeTheCertificateTable) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool found;
  };
  std::vector<uint8_t> tableShort = Signed(Bound(BareProgram()));
  PokeU32At(tableShort, SecurityAt + 4, 64);  // names less than the file's rest
  const Case cases[] = {
      {"unsigned", Bound(BareProgram()), true},
      {"signed, padded", Signed(Bound(BareProgram(), 101)), true},
      {"signed, no padding", Signed(Bound(BareProgram(), 96)), true},
      {"a table that does not end the file", tableShort, false},
      {"a 32-bit image's header is not ours", Signed(Bound(BareProgram(0x10B))), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TBoundTrailer t;
    ASSERT_EQ(FindBoundTrailer(c.bytes.data(), c.bytes.size(), t), c.found);
    if (c.found) {
      EXPECT_EQ(t.Offset, 1024u);
    }
    EXPECT_EQ(IsBareReader(c.bytes), !c.found);  // a program whose trailer is not found
  }
}

TEST(SignedProgram, ABrokenPeHeaderIsReadAsAPlainFile) {
  std::vector<uint8_t> bytes = Signed(Bound(BareProgram()));
  PokeU32At(bytes, 0x3C, 0xFFFFFFF0);  // the PE header past the end
  TBoundTrailer t;
  EXPECT_FALSE(FindBoundTrailer(bytes.data(), bytes.size(), t));
  const std::vector<uint8_t> tiny = {'M', 'Z'};
  EXPECT_FALSE(FindBoundTrailer(tiny.data(), tiny.size(), t));
  EXPECT_TRUE(IsBareReader(tiny));
}

TEST(SignedProgram, ABareWindowsReaderIsToldAsSuch) {
  EXPECT_TRUE(IsBareReader(BareProgram()));
  EXPECT_TRUE(IsBareReader(Signed(BareProgram())));
  EXPECT_FALSE(IsBareReader(Bound(BareProgram())));
}

// The file paths: quillet-check, quillet-render and a preview read a signed
// .exe's book, and name a bare one.
TEST(SignedProgram, FilesOfSignedAndBareWindowsReaders) {
  const fs::path dir = fs::path(::testing::TempDir()) / ("signed-" + std::to_string(getpid()));
  fs::create_directories(dir);
  auto write = [&](const char* name, const std::vector<uint8_t>& bytes) {
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return (dir / name).string();
  };
  const std::string book = write("Book.exe", Signed(Bound(BareProgram(), 100)));
  const std::string bare = write("quillet-reader.exe", Signed(BareProgram()));

  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(ReadBookFile(book, bytes, error)) << error;
  EXPECT_EQ(bytes, std::vector<uint8_t>(100, 0x41));
  EXPECT_EQ(BookFileProblem(book), "");
  const std::unique_ptr<TFile> mapped = OpenBoundBook(book);
  ASSERT_NE(mapped, nullptr);
  EXPECT_EQ(mapped->Size(), 100);

  EXPECT_FALSE(ReadBookFile(bare, bytes, error));
  EXPECT_EQ(error, bare + ": " + NoBookBoundReason);
  EXPECT_EQ(BookFileProblem(bare), bare + ": " + NoBookBoundReason);
  fs::remove_all(dir);
}

}  // namespace
