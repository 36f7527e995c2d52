// Writes the seed corpus of fuzz_loadbook into a folder: the fixture books
// and their generated damaged forms as containers, and the good books in
// parts form too (see fuzz/loadbook_input.h), one file each.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "fuzz/loadbook_input.h"
#include "tests/book/corpus.h"

int main(int argc, char** argv) {
  const bool bare = argc == 3 && std::string(argv[1]) == "--containers";
  if (argc != 2 && !bare) {
    std::fprintf(stderr, "usage: %s [--containers] FOLDER\n", argv[0]);
    return 2;
  }
  const char* folder = argv[argc - 1];
  SetDefaultBlockSize(1);  // see CompressBuffer: quick to decode
  int written = 0;
  auto write = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(std::string(folder) + "/" + name + ".bin", std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::fprintf(stderr, "cannot write %s in %s\n", name.c_str(), folder);
      std::exit(1);
    }
    ++written;
  };
  auto container = [&](const TNamedBook& book) {
    std::vector<uint8_t> input;
    if (!bare) input.push_back(0);
    input.insert(input.end(), book.Bytes.begin(), book.Bytes.end());
    write(book.Name, input);
  };
  for (const TNamedBook& book : GoodBooks()) container(book);
  for (const TNamedBook& book : MalformedBooks()) container(book);
  if (!bare) {
    write("parts-small", fuzzinput::PartsInput(MakeSmallBook(3)));
    write("parts-walk", fuzzinput::PartsInput(MakeWalkBook()));
  }
  std::printf("%d seed books in %s\n", written, folder);
  return 0;
}
