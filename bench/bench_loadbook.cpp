// Loading a book of a thousand small pictures, next to libbz2 alone
// decompressing the same streams (the images, anchors and styles chunks and
// every picture's pixel stream) into buffers of the right size. The
// difference is what the loader itself costs: checks, records, views.
#include <benchmark/benchmark.h>
#include <bzlib.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "base/streams.h"
#include "book/book_model.h"
#include "book/loader.h"
#include "tools/bookwriter/bookwriter.h"

namespace {

struct Stream {
  std::vector<uint8_t> Packed;
  size_t Unpacked = 0;
};

struct Fixture {
  std::vector<uint8_t> Book;
  std::vector<Stream> Streams;

  Fixture() {
    BookSpec spec = MakeSmallBook(20);
    spec.Images.clear();
    for (int i = 0; i < 1000; ++i) {  // text pictures: a few strokes on the key colour
      ImageSpec image =
          ImageSpec::Solid(12 + i % 30, 16, 0x00FFFFFF, 12, static_cast<uint8_t>(i % 3));
      for (size_t p = static_cast<size_t>(i % 7); p < image.Pixels.size(); p += 5)
        image.Pixels[p] = 0x00202020;
      spec.Images.push_back(image);
    }
    Book = WriteBook(spec);

    // The same streams as in the container (the writer is deterministic).
    auto chunk = [&](const std::vector<uint8_t>& payload) {
      const std::vector<uint8_t> c = MakeChunk(payload);
      Streams.push_back({std::vector<uint8_t>(c.begin() + 4, c.end()), payload.size()});
    };
    chunk(EncodeImages(spec.Images));
    chunk(EncodeAnchors(spec.Anchors));
    chunk(EncodeStyles(spec.Styles));
    for (const ImageSpec& image : spec.Images) {
      const std::vector<uint8_t> record = EncodeImageRecord(image);
      Streams.push_back({std::vector<uint8_t>(record.begin() + 17, record.end()),
                         static_cast<size_t>(image.Width) * static_cast<size_t>(image.Height) * 4});
    }
  }
};

const Fixture& TheFixture() {
  static const Fixture fixture;
  return fixture;
}

void BM_LoadBook(benchmark::State& state) {
  const Fixture& f = TheFixture();
  for (auto _ : state) {
    TBook book;
    LoadBookFrom(book,
                 std::make_unique<TPtrFile>(static_cast<const void*>(f.Book.data()),
                                            static_cast<int32_t>(f.Book.size())),
                 {});
    benchmark::DoNotOptimize(book.Pages.data());
    book.Clear();
  }
  state.counters["pictures"] = 1000;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.Book.size()));
}
BENCHMARK(BM_LoadBook)->Unit(benchmark::kMillisecond);

void BM_Bzip2AloneSameStreams(benchmark::State& state) {
  const Fixture& f = TheFixture();
  std::vector<char> out;
  for (auto _ : state) {
    for (const Stream& s : f.Streams) {
      out.resize(s.Unpacked + 1);
      unsigned int length = static_cast<unsigned int>(out.size());
      const int rc = BZ2_bzBuffToBuffDecompress(
          out.data(), &length, const_cast<char*>(reinterpret_cast<const char*>(s.Packed.data())),
          static_cast<unsigned int>(s.Packed.size()), 0, 0);
      if (rc != BZ_OK || length != s.Unpacked) throw std::runtime_error("fixture stream");
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.counters["streams"] = static_cast<double>(f.Streams.size());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.Book.size()));
}
BENCHMARK(BM_Bzip2AloneSameStreams)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
