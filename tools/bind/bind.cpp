#include "tools/bind/bind.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "base/streams.h"
#include "book/book_model.h"
#include "book/book_source.h"
#include "book/loader.h"
#include "tools/common/toolinfo.h"

namespace fs = std::filesystem;

std::string DefaultReaderPath() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  const fs::path folder = self.parent_path();
  for (const fs::path& candidate :
       {folder / "quillet-reader", folder.parent_path() / "app" / "quillet-reader"})
    if (fs::is_regular_file(candidate, ec)) return candidate.string();
  return {};
}

void BindBookFile(const std::string& bookPath, const std::string& readerPath,
                  const std::string& outPath) {
  std::vector<unsigned char> bytes;
  std::string error;
  if (!ReadWholeFile(bookPath, bytes, error)) throw std::runtime_error(error);
  if (bytes.size() > size_t(INT32_MAX)) throw std::runtime_error(bookPath + ": too long a book");
  {
    // The reader would refuse a book its loader cannot read; so do we.
    TBook book;
    try {
      LoadBookFrom(book, std::make_unique<TPtrFile>(bytes.data(), static_cast<int32_t>(bytes.size())),
                   nullptr);
    } catch (const BookError& e) {
      throw std::runtime_error(bookPath + ": the reader cannot open this book: " + e.what());
    }
    // Nor a page it would show empty.
    for (std::int32_t p = 0; p < book.PageCount(); ++p) {
      TPage& page = *book.Pages[static_cast<size_t>(p)];
      const std::string why = ReadPageLines(page, *book.Source);
      page.Lines.clear();
      if (!why.empty())
        throw std::runtime_error(bookPath + ": the reader shows page " + std::to_string(p) +
                                 " empty: " + why);
    }
  }
  std::vector<unsigned char> head;
  if (!ReadWholeFile(readerPath, head, error)) throw std::runtime_error(error);
  if (head.size() < 4 || std::memcmp(head.data(), "\x7f" "ELF", 4) != 0)
    throw std::runtime_error(readerPath + " is not an executable program");
  std::error_code ec;
  if (fs::exists(outPath, ec) && fs::equivalent(readerPath, outPath, ec))
    throw std::runtime_error("the output would replace the bare reader " + readerPath);
  BindBook(readerPath, std::vector<uint8_t>(bytes.begin(), bytes.end()), outPath);
  // Executable for whoever may run the reader, whatever the reader's mode.
  fs::permissions(outPath,
                  fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                  fs::perm_options::add, ec);
}
