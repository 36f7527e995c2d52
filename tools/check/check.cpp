#include "tools/check/check.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <map>
#include <memory>
#include <string_view>
#include <unordered_set>

#include "base/outside_links.h"
#include "base/streams.h"
#include "book/book_model.h"
#include "base/book_error.h"
#include "book/book_source.h"
#include "book/carried_fonts.h"
#include "base/chunks.h"
#include "base/parallel.h"
#include "book/loader.h"
#include "gfx/book_images.h"
#include "styles/styles.h"

namespace {

// A bounded little-endian reader; a read that does not fit fails and moves
// nothing.
class TReader {
 public:
  TReader(const std::uint8_t* data, size_t size, size_t pos = 0)
      : Data(data), Size(size), Pos(pos) {}
  size_t At() const { return Pos; }
  size_t Left() const { return Pos < Size ? Size - Pos : 0; }
  void Seek(size_t pos) { Pos = pos; }
  bool Skip(std::uint64_t n) {
    if (n > Left()) return false;
    Pos += size_t(n);
    return true;
  }
  bool U8(std::uint8_t& v) {
    if (Left() < 1) return false;
    v = Data[Pos++];
    return true;
  }
  bool U16(std::uint16_t& v) {
    if (Left() < 2) return false;
    v = static_cast<std::uint16_t>(Data[Pos] | Data[Pos + 1] << 8);
    Pos += 2;
    return true;
  }
  bool U32(std::uint32_t& v) {
    if (Left() < 4) return false;
    v = std::uint32_t(Data[Pos]) | std::uint32_t(Data[Pos + 1]) << 8 |
        std::uint32_t(Data[Pos + 2]) << 16 | std::uint32_t(Data[Pos + 3]) << 24;
    Pos += 4;
    return true;
  }
  bool I32(std::int32_t& v) {
    std::uint32_t u = 0;
    if (!U32(u)) return false;
    v = static_cast<std::int32_t>(u);
    return true;
  }
  bool Text(std::string& s) {
    std::uint32_t n = 0;
    const size_t start = Pos;
    if (!U32(n) || n > Left()) {
      Pos = start;
      return false;
    }
    s.assign(reinterpret_cast<const char*>(Data + Pos), n);
    Pos += n;
    return true;
  }
  const std::uint8_t* Here() const { return Data + Pos; }

 private:
  const std::uint8_t* Data;
  size_t Size;
  size_t Pos;
};

// 1234567 as "1,234,567".
std::string Num(std::uint64_t v) {
  const std::string digits = std::to_string(v);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits still to come are a multiple of three. For 1234567 that is
    // at i = 1 (6 left) and i = 4 (3 left); the test i > 0 keeps 123456 from starting with a
    // comma.
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

// The pieces one after the other, made in one block.
std::string Cat(std::initializer_list<std::string_view> pieces) {
  size_t n = 0;
  for (const std::string_view p : pieces) n += p.size();
  std::string out;
  out.reserve(n);
  for (const std::string_view p : pieces) out.append(p);
  return out;
}

// s in double quotes; a quote, a backslash and any byte outside printable
// ASCII as \xHH. A text longer than QuotedBytes is cut there and "..."
// follows the closing quote: a report names a megabyte link, it does not
// repeat it.
constexpr std::size_t QuotedBytes = 200;
std::string Quote(const std::string& whole) {
  static const char HexDigits[] = "0123456789ABCDEF";
  const std::string_view s = std::string_view(whole).substr(0, QuotedBytes);
  std::string out;
  out.reserve(s.size() + 5);
  out.push_back('"');
  for (const unsigned char c : s) {
    if (c >= 32 && c < 127 && c != '"' && c != '\\') {
      out.push_back(static_cast<char>(c));
    } else {
      const char escaped[4] = {'\\', 'x', HexDigits[c >> 4], HexDigits[c & 15]};
      out.append(escaped, 4);
    }
  }
  out.push_back('"');
  if (whole.size() > QuotedBytes) out += "...";
  return out;
}

struct TItem {
  std::uint16_t Code, Style;
};
struct TLineInfo {
  std::int32_t Width, Height, Ascent, Descent, LeftIndent, RightIndent;
  std::uint8_t Align;
  std::vector<TItem> Items;
};
// One page as the walk found it, empty to begin with. Lines read before a payload breaks off stay
// in Lines, so CrossCheck still examines them; Read is set when the payload's declared lines were
// all read.
struct TPageInfo {
  bool Read = false;
  std::vector<TLineInfo> Lines;
};
// A style in plain values, used both for records as stored and for entries of the rebuilt table.
struct TStyleInfo {
  std::string Name, Link;
  std::uint8_t Flags = 0, Kind = 0;
  std::int32_t Size = 0, NameSum = 0;
  std::uint32_t Color = 0;
};

class TChecker {
 public:
  // limits: the loader's, as CheckBook takes them.
  TChecker(const std::vector<std::uint8_t>& bytes, const TLoadLimits& limits)
      : B(bytes), Limits(limits) {}

  // Memory running out is a verdict like the loader's, never an abort: the
  // part being walked is named, the walk stops there, and what was found
  // so far stays.
  TCheckReport Run() {
    if (Header()) {
      // The reader's loader goes first, and its book is kept while the
      // parts are walked: the pictures of a book it takes are decoded
      // already, and the picture checks read them instead of decoding each
      // stream again. Its problems still come last.
      TBook book;
      std::vector<TCheckProblem> loader;
      Guarded("the reader's loader", [&] { loader = Loader(book); });
      Guarded("the book's parts", [&] {
        const bool framed = Images() && Anchors() && PageIndex() && Styles();
        if (framed) CrossCheck();
      });
      R.Problems.insert(R.Problems.end(), loader.begin(), loader.end());
      book.Clear();
    }
    if (!Guarded("the summary", [&] { Summarise(); })) R.Summary.clear();
    R.StyleRecords = StyleRecords.size();
    return std::move(R);
  }

 private:
  void Problem(const std::string& where, const std::string& what) {
    R.Problems.push_back({where, what});
  }

  // Runs step; false when memory ran out in it, which is then a problem of
  // `what` (the part being walked when it is known).
  template <typename TStep>
  bool Guarded(const char* what, const TStep& step) {
    try {
      step();
      return true;
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {}
    R.Problems.reserve(R.Problems.size() + 1);  // may throw again: CheckBook's caller answers that
    Problem(what, NotEnoughMemoryTo("check it"));
    return false;
  }

  // ---- Framing ------------------------------------------------------------------

  bool Header() {
    if (B.size() < size_t(TBookHeader::RawSize)) {
      Problem("header", "the file is " + Num(B.size()) + " bytes long, shorter than the " +
                            Num(TBookHeader::RawSize) + "-byte header");
      return false;
    }
    std::copy(B.begin(), B.begin() + TBookHeader::RawSize, H.Raw.begin());
    H.Decode();
    // Bad geometry is reported but does not stop the walk, because the header has a fixed size and
    // the images chunk starts right after it whatever the values are. The leading "header: " is
    // cut from the message since the problem's place already says it.
    try {
      CheckGeometry(H, Limits);
    } catch (const BookError& e) {
      Problem("header", std::string(e.what()).substr(std::string("header: ").size()));
    }
    Pos = TBookHeader::RawSize;
    return true;
  }

  // The compressed chunk at Pos (u32 n, n bytes of bzip2), decompressed.
  bool Chunk(const std::string& part, std::vector<std::uint8_t>& out, size_t end, size_t limit) {
    const auto where = [&, at = Pos] { return part + " at offset " + Num(at); };
    TReader r(B.data(), end, Pos);
    std::uint32_t n = 0;
    if (!r.U32(n)) {
      Problem(where(), "the chunk's length runs past the end (" + Num(end) + " bytes)");
      return false;
    }
    if (n == 0) {
      Problem(where(), "the chunk is empty (length 0)");
      return false;
    }
    if (n > r.Left()) {
      Problem(where(), "length " + Num(n) + " runs past the end (" + Num(end) + " bytes)");
      return false;
    }
    try {
      // The loader's bytes of this very chunk, when it read it (Loader).
      if (!Kept.Take(static_cast<std::int64_t>(Pos), static_cast<std::int64_t>(end), limit, out))
        out = DecompressBuffer(r.Here(), n, std::min<size_t>(size_t{n} * 10, limit), limit);
    } catch (const BookError& e) {
      Problem(where(), std::string("the compressed data cannot be read: ") + e.what());
      return false;
    }
    Pos += 4 + size_t{n};
    return true;
  }

  bool Images() {
    std::vector<std::uint8_t> data;
    const auto where = [at = Pos] { return "images chunk at offset " + Num(at); };
    if (!Chunk("images chunk", data, B.size(), Limits.MaxImagesChunk)) return false;
    TReader r(data.data(), data.size());
    std::uint32_t count = 0;
    if (!r.U32(count)) {
      Problem(where(), "the picture count is missing");
      return false;
    }
    if (count > r.Left() / 17) {
      Problem(where(), Num(count) + " pictures cannot fit in its " + Num(data.size()) + " bytes");
      return false;
    }
    // The records are walked in order; their pixel streams are then decoded
    // on the machine's cores, and every problem is reported in record order.
    struct TPictureCheck {
      size_t Start = 0;  // the record's first byte in the chunk
      const std::uint8_t* Pixels = nullptr;
      std::uint32_t Packed = 0;
      std::int32_t Width = 0, Height = 0;
      std::string Problem;
    };
    std::vector<TPictureCheck> pictures;
    for (std::uint32_t i = 0; i < count; ++i) {
      const size_t start = r.At();
      std::int32_t ascent = 0, width = 0, height = 0;
      std::uint8_t overhang = 0;
      std::uint32_t packed = 0;
      if (!r.I32(ascent) || !r.U8(overhang) || !r.U32(packed) || !r.I32(width) || !r.I32(height)) {
        CheckPictures(pictures);
        Problem(PictureAt(i, start), "the record runs past the end of the chunk");
        return false;
      }
      if (packed > r.Left()) {
        CheckPictures(pictures);
        Problem(PictureAt(i, start),
                "packed length " + Num(packed) + " runs past the end of the chunk");
        return false;
      }
      const std::uint8_t* pixels = r.Here();
      r.Skip(packed);
      PackedBytes += packed;
      ++PictureCount;
      PictureWidths.push_back(width);
      if (width < 0 || height < 0 || width > Limits.MaxDimension || height > Limits.MaxDimension ||
          std::int64_t{width} * height * 4 > std::int64_t(Limits.MaxPictureBytes)) {
        pictures.push_back({start, nullptr, 0, width, height,
                            "size " + std::to_string(width) + " x " + std::to_string(height) +
                                " is not a usable picture size"});
        continue;
      }
      PixelBytes += size_t(width) * size_t(height) * 4;
      // The loader's limit on all pictures together: past it nothing more
      // is decoded (the walk goes on), so no book has this check decode
      // more than the reader would hold.
      if (PixelBytes > Limits.MaxAllPictureBytes) {
        if (!OverAllPictures)
          pictures.push_back({start, nullptr, 0, width, height,
                              "the pictures so far need more than " +
                                  std::to_string(Limits.MaxAllPictureBytes) + " bytes"});
        else
          pictures.push_back({start, nullptr, 0, width, height, {}});
        OverAllPictures = true;
        continue;
      }
      pictures.push_back({start, pixels, packed, width, height, {}});
    }
    CheckPictures(pictures);
    if (r.Left() > 0) Problem(where(), Num(r.Left()) + " bytes after the last picture");
    return true;
  }

  // True when the loader decoded picture i (of the same record: it walks
  // the same images chunk) to exactly want bytes; the decoding below would
  // then find nothing either. Anything else is decoded here, for this
  // check's own verdict and message.
  bool LoadedExactly(size_t i, std::int32_t width, std::int32_t height, size_t want) const {
    if (!Loaded) return false;
    const TBookImages& images = Loaded->Tables.Images;
    if (images.size() != PictureCount || i >= images.size()) return false;
    const TImageItem& item = *images[i];
    return item.Width() == width && item.Height() == height && item.StoredBytes == want;
  }

  static std::string PictureAt(size_t i, size_t start) {
    return "picture " + std::to_string(i) + " (byte " + Num(start) + " of the images chunk)";
  }

  // Only the pictures the loader did not decode exactly are decoded, on the
  // machine's cores when there are several.
  template <typename TPictureCheck>
  void CheckPictures(std::vector<TPictureCheck>& pictures) {
    std::vector<size_t> decode;
    for (size_t i = 0; i < pictures.size(); ++i) {
      const TPictureCheck& p = pictures[i];
      if (p.Pixels && !LoadedExactly(i, p.Width, p.Height, size_t(p.Width) * size_t(p.Height) * 4))
        decode.push_back(i);
    }
    ParallelFor(decode.size(), [&](size_t k) {
      TPictureCheck& p = pictures[decode[k]];
      const size_t want = size_t(p.Width) * size_t(p.Height) * 4;
      try {
        const std::vector<std::uint8_t> raw = DecompressBuffer(p.Pixels, p.Packed, want, want + 1);
        if (raw.size() != want)
          p.Problem = "its pixels are " + Num(raw.size()) + " bytes; " + std::to_string(p.Width) +
                      " x " + std::to_string(p.Height) + " needs " + Num(want);
      } catch (const BookError& e) {
        p.Problem = std::string("its pixels cannot be read: ") + e.what();
      } catch (const std::bad_alloc&) {
        p.Problem = NotEnoughMemoryTo("check its pixels");
      }
    });
    for (size_t i = 0; i < pictures.size(); ++i)
      if (!pictures[i].Problem.empty())
        Problem(PictureAt(i, pictures[i].Start), pictures[i].Problem);
  }

  bool Anchors() {
    std::vector<std::uint8_t> data;
    const auto where = [at = Pos] { return "anchors chunk at offset " + Num(at); };
    if (!Chunk("anchors chunk", data, B.size(), Limits.MaxChunk)) return false;
    TReader r(data.data(), data.size());
    std::uint32_t count = 0;
    if (!r.U32(count)) {
      Problem(where(), "the anchor count is missing");
      return false;
    }
    if (count > r.Left() / 8) {
      Problem(where(), Num(count) + " anchors cannot fit in its " + Num(data.size()) + " bytes");
      return false;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
      std::string name;
      std::int32_t page = 0;
      if (!r.Text(name) || !r.I32(page)) {
        Problem(where(), "anchor " + std::to_string(i) + " (byte " + Num(r.At()) +
                             ") runs past the end of the chunk");
        return false;
      }
      AnchorList.push_back({name, page});
    }
    if (r.Left() > 0) Problem(where(), Num(r.Left()) + " bytes after the last anchor");
    return true;
  }

  bool PageIndex() {
    const auto where = [at = Pos] { return "page index at offset " + Num(at); };
    TReader r(B.data(), B.size(), Pos);
    std::uint32_t count = 0;
    if (!r.U32(count)) {
      Problem(where(), "the page count runs past the end of the file");
      return false;
    }
    if (count < 2) {
      Problem(where(), count == 0 ? "count 0: not even the closing entry is there"
                                  : "the book has no pages (only the closing entry)");
      return false;
    }
    if (std::uint64_t{count} * 4 > r.Left()) {
      Problem(where(),
              Num(count) + " entries run past the end of the file (" + Num(B.size()) + " bytes)");
      return false;
    }
    std::vector<std::uint32_t> offsets(count);
    for (std::uint32_t& o : offsets) r.U32(o);
    Pages.resize(count - 1);
    for (std::uint32_t i = 0; i < count; ++i) {
      const bool closing = i + 1 == count;
      const std::string at =
          closing ? "closing page record" : "page " + std::to_string(i) + " record";
      std::vector<std::uint8_t> payload;
      size_t end = 0;
      if (!PageRecord(at, offsets[i], payload, end, !closing)) {
        if (closing) return false;
        continue;
      }
      if (closing)
        Pos = end;
      else
        ParsePayload(i, payload);
    }
    return true;
  }

  // A page record: reserved byte, u32 L, L bytes holding one chunk.
  bool PageRecord(const std::string& part, std::uint32_t offset, std::vector<std::uint8_t>& payload,
                  size_t& end, bool decompress) {
    const auto where = [&] { return part + " at offset " + Num(offset); };
    TReader r(B.data(), B.size(), offset);
    std::uint8_t reserved = 0;
    std::uint32_t length = 0;
    if (offset < std::uint32_t(TBookHeader::RawSize) || !r.U8(reserved) || !r.U32(length)) {
      Problem(where(), "the offset lies outside the book (" + Num(B.size()) + " bytes)");
      return false;
    }
    if (length > r.Left()) {
      Problem(where(), "length " + Num(length) + " runs past the end of the file");
      return false;
    }
    end = offset + size_t{5} + length;
    if (!decompress) return true;
    TReader inner(B.data(), end, offset + 5);
    std::uint32_t n = 0;
    if (!inner.U32(n) || n != length - 4) {
      Problem(where(), "the record is " + Num(length) + " bytes but holds a chunk of " +
                           (length >= 4 ? Num(n) + " + 4" : std::string("no")) + " bytes");
      if (length < 4 || n > length - 4) return false;
    }
    const size_t save = Pos;
    Pos = offset + 5;
    const bool ok = Chunk(part, payload, end, Limits.MaxPageChunk);
    Pos = save;
    return ok;
  }

  void ParsePayload(std::uint32_t page, const std::vector<std::uint8_t>& payload) {
    const auto where = [page] { return "page " + std::to_string(page); };
    TReader r(payload.data(), payload.size());
    std::uint32_t lines = 0;
    if (!r.U32(lines) || lines > r.Left() / 29) {
      Problem(where(), "its line count does not fit its " + Num(payload.size()) + "-byte payload");
      return;
    }
    TPageInfo& info = Pages[page];
    for (std::uint32_t l = 0; l < lines; ++l) {
      TLineInfo line{};
      std::uint32_t items = 0;
      if (!r.I32(line.Width) || !r.I32(line.Height) || !r.I32(line.Ascent) ||
          !r.I32(line.Descent) || !r.I32(line.LeftIndent) || !r.I32(line.RightIndent) ||
          !r.U8(line.Align) || !r.U32(items) || std::uint64_t{items} * 4 > r.Left()) {
        Problem(where() + " line " + std::to_string(l),
                "the line runs past the end of the page's payload");
        return;
      }
      line.Items.resize(items);
      for (TItem& item : line.Items) r.U16(item.Code), r.U16(item.Style);
      info.Lines.push_back(std::move(line));
    }
    if (r.Left() > 0) Problem(where(), Num(r.Left()) + " bytes after the last line");
    info.Read = true;
  }

  bool Styles() {
    std::vector<std::uint8_t> data;
    const auto where = [at = Pos] { return "styles chunk at offset " + Num(at); };
    if (!Chunk("styles chunk", data, B.size(), Limits.MaxChunk)) return false;
    TReader r(data.data(), data.size());
    std::uint32_t count = 0;
    if (!r.U32(count)) {
      Problem(where(), "the style count is missing");
      return false;
    }
    if (count > r.Left() / 22) {
      Problem(where(), Num(count) + " styles cannot fit in its " + Num(data.size()) + " bytes");
      return false;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
      TStyleInfo s;
      const size_t start = r.At();
      if (!r.Text(s.Name) || !r.U8(s.Flags) || !r.I32(s.Size) || !r.U32(s.Color) ||
          !r.I32(s.NameSum) || !r.U8(s.Kind) || !r.Text(s.Link)) {
        Problem(
            "style record " + std::to_string(i) + " (byte " + Num(start) + " of the styles chunk)",
            "the record runs past the end of the chunk");
        return false;
      }
      StyleRecords.push_back(std::move(s));
    }
    if (r.Left() > 0) Problem(where(), Num(r.Left()) + " bytes after the last style");
    BuildTable();
    return true;
  }

  // The style table as the loader builds it: the presets, then every record
  // that matches no earlier entry. Records 0-4 are the presets' copies.
  void BuildTable() {
    std::vector<std::unique_ptr<TStyle>> table;
    for (int k : {skNone, skChar, skGif, skNone, skNone})
      table.push_back(std::make_unique<TStyle>(static_cast<std::uint8_t>(k)));
    Table.clear();
    for (int i = 0; i < 5; ++i)
      Table.push_back(TStyleInfo{"", "", 0, table[size_t(i)]->Kind, 0, 0, 0});
    for (size_t i = 0; i < StyleRecords.size(); ++i) {
      const TStyleInfo& s = StyleRecords[i];
      const auto where = [i] { return "style record " + std::to_string(i); };
      TStyle candidate(s.Kind);
      candidate.Font->Name = s.Name;
      candidate.Font->Flags = s.Flags;
      candidate.Font->Size = s.Size;
      candidate.Font->Color = s.Color;
      candidate.Font->NameSum = s.NameSum;
      candidate.Link = s.Link;
      std::int32_t sum = 0;
      for (unsigned char c : s.Name) sum += c;
      if (sum != s.NameSum)
        Problem(where(), "its stored name sum " + std::to_string(s.NameSum) + " is not the sum " +
                             std::to_string(sum) + " of its font name " + Quote(s.Name));
      if (s.Kind > skJustify)
        Problem(where(), "kind " + std::to_string(s.Kind) + " is no style kind (0-7)");
      int match = -1;
      for (size_t t = 0; t < table.size(); ++t)
        if (SameStyle(*table[t], candidate)) {
          match = static_cast<int>(t);
          break;
        }
      if (i < 5) {
        if (match < 0)
          Problem(where(),
                  "the first five records are copies of the presets; this one is not, so it is "
                  "appended "
                  "and every later style number is shifted");
      } else if (match >= 0) {
        Problem(where(), "the reader merges it into style " + std::to_string(match) +
                             " (same link and kind, or same name sum, flags, size and colour), "
                             "so every later style number is shifted");
      }
      if (match < 0) {
        table.push_back(std::make_unique<TStyle>(candidate));
        Table.push_back(s);
      }
    }
  }

  // ---- Cross-references ------------------------------------------------------

  void CrossCheck() {
    const int pageCount = static_cast<int>(Pages.size());
    for (size_t p = 0; p < Pages.size(); ++p)
      for (size_t l = 0; l < Pages[p].Lines.size(); ++l) {
        const TLineInfo& line = Pages[p].Lines[l];
        Lines++;
        const auto at = [p, l] {
          return "page " + std::to_string(p) + " line " + std::to_string(l);
        };
        if (line.Height < 0 || line.Ascent < 0 || line.Descent < 0)
          Problem(at(), "negative height, ascent or descent (" + std::to_string(line.Height) +
                            ", " + std::to_string(line.Ascent) + ", " +
                            std::to_string(line.Descent) + ")");
        for (size_t i = 0; i < line.Items.size(); ++i) {
          const TItem& item = line.Items[i];
          Items++;
          const auto it = [&at, i] { return at() + " item " + std::to_string(i); };
          if (item.Style >= Table.size()) {
            Problem(it(), "style " + std::to_string(item.Style) +
                              " lies outside the style table (" + std::to_string(Table.size()) +
                              " styles)");
            continue;
          }
          const TStyleInfo& style = Table[item.Style];
          LinkUse[style.Link]++;
          if (item.Style == PageRefStyle) {
            if (item.Code >= AnchorList.size())
              Problem(it(), "page reference to anchor " + std::to_string(item.Code) +
                                "; the book has " + std::to_string(AnchorList.size()) + " anchors");
          } else if (style.Kind == skChar || style.Kind == skGif) {
            if (item.Code >= PictureCount)
              Problem(it(), "picture " + std::to_string(item.Code) +
                                " lies outside the picture list (" + std::to_string(PictureCount) +
                                " pictures)");
          }
        }
      }
    for (const auto& [name, page] : AnchorList)
      if (page < 0 || page >= pageCount)
        Problem("anchor " + Quote(name), "points to page " + std::to_string(page) +
                                             ", outside the book's pages 0.." +
                                             std::to_string(pageCount - 1));
    // Looked up by name: a book may hold as many anchors as link styles.
    std::unordered_set<std::string_view> anchorNames;
    anchorNames.reserve(AnchorList.size());
    for (const auto& a : AnchorList) anchorNames.insert(a.first);
    for (size_t s = 0; s < Table.size(); ++s) {
      const std::string& link = Table[s].Link;
      if (link.empty()) continue;
      const std::string at = "style " + std::to_string(s) + " (link " + Quote(link) + ")";
      if (link[0] == '#') {
        const std::string_view name = std::string_view(link).substr(1);
        if (!anchorNames.count(name)) Problem(at, "no anchor is named " + Quote(std::string(name)));
      } else if (const OutsideLinkVerdict v = JudgeOutsideLink(link);
                 v != OutsideLinkVerdict::Allowed) {
        Problem(at,
                v == OutsideLinkVerdict::OtherScheme
                    ? "an outside link must be an http, https or mailto address"
                : v == OutsideLinkVerdict::TooLong
                    ? "an outside link must be at most " + std::to_string(MaxOutsideLinkLength) +
                          " bytes long"
                    : "an outside link must not hold a space or a control character (line feed, "
                      "carriage return, NUL byte, ...)");
      }
    }
    auto picture = [&](const char* field, std::int64_t n) {
      if (n < 0 || n >= std::int64_t(PictureCount))
        Problem("header", std::string(field) + " " + std::to_string(n) +
                              " lies outside the picture list (" + std::to_string(PictureCount) +
                              " pictures)");
    };
    if (H.BackgroundImage != -1) picture("BackgroundImage", H.BackgroundImage);
    if (pageCount > 2) {
      picture("FirstDigitImage", H.FirstDigitImage & 0xFFFF);
      picture("FirstDigitImage + 9", (H.FirstDigitImage & 0xFFFF) + 9);
    }
  }

  // Whatever the reader's own loader says, of the book and of every page.
  // A book it takes stays loaded in book (Loaded), its pictures with it;
  // the chunks it decompressed stay in Kept, and the walk of the parts
  // reads them from there instead of decompressing them again.
  std::vector<TCheckProblem> Loader(TBook& book) {
    std::vector<TCheckProblem> problems;
    if (B.size() > size_t(INT32_MAX)) return problems;
    try {
      LoadBookFrom(book, std::make_unique<TPtrFile>(B.data(), static_cast<std::int32_t>(B.size())),
                   nullptr, Limits, &Kept);
      Loaded = &book;
      for (std::int32_t p = 0; p < book.PageCount(); ++p) {
        TPage& page = *book.Pages[size_t(p)];
        const std::string why = ReadPageLines(page, *book.Source, Limits.MaxPageChunk, &Kept);
        page.Lines.clear();
        if (!why.empty())
          problems.push_back(
              {"loader", "the reader shows page " + std::to_string(p) + " empty: " + why});
      }
    } catch (const BookError& e) {
      problems.push_back({"loader", std::string("the reader refuses the book: ") + e.what()});
    }
    return problems;
  }

  // ---- Summary ---------------------------------------------------------------

  void Summarise() {
    std::vector<std::string>& s = R.Summary;
    if (B.size() < size_t(TBookHeader::RawSize)) return;
    s.reserve(s.size() + 10 + AnchorList.size() + Table.size());
    using std::to_string;
    s.push_back(Cat({"title: ", Quote(H.Title), ", author ", Quote(H.Author), ", publisher ",
                     Quote(H.Publisher), ", edition ", Quote(H.Edition)}));
    TBook shape;
    shape.Header = H;
    const bool two = shape.IsTwoPage();
    s.push_back(Cat({"geometry: ", to_string(H.BookWidth), " x ", to_string(H.BookHeight),
                     ", margins ", to_string(H.LeftMargin), " ", to_string(H.TopMargin), " ",
                     to_string(H.RightMargin), " ", to_string(H.BottomMargin), ", column ",
                     to_string(shape.ColumnWidth()), two ? ", two-page spreads" : ", single pages",
                     ", first pair page ", to_string(H.FirstPairPage)}));
    s.push_back(Cat(
        {"display: background ",
         H.BackgroundImage == -1 ? std::string("white") : "picture " + to_string(H.BackgroundImage),
         ", digits from picture ", to_string(H.FirstDigitImage), ", transparency ",
         to_string(H.ImageTransparency), ", spine ", H.ShowSpine ? "yes" : "no", ", print ",
         H.ShowPrint ? "yes" : "no", ", About ", H.HideAbout == 1 ? "hidden" : "yes"}));
    const int pages = static_cast<int>(Pages.size());
    s.push_back(
        Cat({"pages: ", Num(Pages.size()), " (", Num(Lines), " lines, ", Num(Items), " items)"}));
    std::string views;
    int count = 0;
    for (int p = 0; p < pages; ++p) {
      const bool pair = two && p >= std::max(H.FirstPairPage, 0);
      // In 64 bits, as the reader pairs them: the header's value is any int32.
      if (pair && (std::int64_t{p} - H.FirstPairPage) % 2 != 0) continue;
      if (count < 40) {
        if (!views.empty()) views.push_back(' ');
        views += to_string(p);
        if (pair && p + 1 < pages) views.append("-").append(to_string(p + 1));
      }
      ++count;
    }
    if (count > 40) views += " ...";
    s.push_back(Cat({"views: ", Num(count), " (", views, ")"}));
    s.push_back(Cat({"pictures: ", Num(PictureCount), " (", Num(PackedBytes), " bytes packed, ",
                     Num(PixelBytes), " bytes of pixels)"}));
    s.push_back("anchors: " + Num(AnchorList.size()));
    for (const auto& [name, page] : AnchorList)
      s.push_back(Cat({"  ", Quote(name), " -> page ", to_string(page)}));
    std::map<int, int> kinds;
    for (size_t i = PresetCount; i < Table.size(); ++i) kinds[Table[i].Kind]++;
    std::string byKind;
    static const char* names[] = {"None", "Space", "Char", "Bmp", "Gif", "Jpg", "Emf", "Justify"};
    for (const auto& [k, n] : kinds)
      byKind += Cat({", ", to_string(n), " ", k <= 7 ? names[k] : "kind " + to_string(k)});
    s.push_back(Cat({"styles: ", Num(StyleRecords.size()), " records, ", Num(Table.size()),
                     " in the reader's table (5 presets", byKind, ")"}));
    size_t links = 0;
    for (const TStyleInfo& t : Table) links += t.Link.empty() ? 0 : 1;
    s.push_back("links: " + Num(links));
    for (size_t i = 0; i < Table.size(); ++i)
      if (!Table[i].Link.empty())
        s.push_back(Cat({"  ", Quote(Table[i].Link), " (style ", to_string(i), ", ",
                         Num(LinkUse[Table[i].Link]), " items)"}));
  }

  const std::vector<std::uint8_t>& B;
  const TLoadLimits& Limits;
  TCheckReport R;
  TBookHeader H;
  size_t Pos = 0;
  const TBook* Loaded = nullptr;  // the book the loader took (Loader); not owned
  TLoadedChunks Kept;             // the chunks the loader decompressed (Loader)
  std::uint32_t PictureCount = 0;
  std::vector<std::int32_t> PictureWidths;
  std::uint64_t PackedBytes = 0, PixelBytes = 0, Lines = 0, Items = 0;
  bool OverAllPictures = false;  // PixelBytes passed the loader's limit
  std::vector<std::pair<std::string, std::int32_t>> AnchorList;
  std::vector<TPageInfo> Pages;
  std::vector<TStyleInfo> StyleRecords;
  std::vector<TStyleInfo> Table;
  std::map<std::string, std::uint64_t> LinkUse;
};

}  // namespace

TCheckReport CheckBook(const std::vector<std::uint8_t>& bytes) {
  return CheckBook(bytes, TLoadLimits());
}

TCheckReport CheckBook(const std::vector<std::uint8_t>& bytes, const TLoadLimits& limits) {
  TBoundTrailer trailer;
  bool bound = false;
  std::string broken;
  try {
    bound = FindBoundTrailer(bytes.data(), bytes.size(), trailer);
  } catch (const BookError& e) {
    broken = e.what();
  }
  if (!broken.empty()) {
    TCheckReport report;
    // The reason names the part already.
    const std::string prefix = "bound book: ";
    if (broken.rfind(prefix, 0) == 0) broken.erase(0, prefix.size());
    report.Problems.push_back({"bound book", broken});
    return report;
  }
  if (!bound) return TChecker(bytes, limits).Run();
  const std::vector<std::uint8_t> book(
      bytes.begin() + static_cast<std::ptrdiff_t>(trailer.Offset),
      bytes.begin() + static_cast<std::ptrdiff_t>(trailer.Offset + trailer.Length));
  TCheckReport report = TChecker(book, limits).Run();
  report.Summary.insert(report.Summary.begin(), "bound into a reader: " + Num(trailer.Length) +
                                                    " bytes at offset " + Num(trailer.Offset));
  if (trailer.FontsLength > 0) {
    // The fonts the reader carries along (book/carried_fonts.h).
    std::string line = "carried fonts: " + Num(trailer.FontsLength) + " bytes";
    std::uint64_t repeated = 0;
    const std::vector<TCarriedFaceView> faces =
        ReadCarriedFonts(bytes.data() + trailer.FontsOffset, trailer.FontsLength, &repeated);
    for (const TCarriedFaceView& f : faces)
      line += std::string(", \"") + f.Face.Family + "\"" + (f.Face.Bold ? " bold" : "") +
              (f.Face.Italic ? " italic" : "") + (!f.Face.Bold && !f.Face.Italic ? " regular" : "");
    report.Summary.insert(report.Summary.begin() + 1, line);
    if (repeated > 0)
      report.Problems.push_back(
          {"carried fonts", Num(repeated) + (repeated == 1 ? " face repeats" : " faces repeat") +
                                " a face listed before (the same family, bold and italic); "
                                "the reader uses the first"});
    // A binder carries a face for each face a style names, and the message
    // window's: any more are faces the book never asks for. (Unknown when
    // the styles could not be read.)
    if (report.StyleRecords > 0 && faces.size() > report.StyleRecords + 1)
      report.Problems.push_back({"carried fonts", Num(faces.size()) +
                                                      " faces, more than the book's " +
                                                      Num(report.StyleRecords) +
                                                      " style records and the message "
                                                      "window could ask for"});
  }
  return report;
}

std::string FormatReport(const std::string& file, const TCheckReport& report) {
  std::string out = file + "\n";
  for (const std::string& line : report.Summary) out.append("  ").append(line).append("\n");
  for (const TCheckProblem& p : report.Problems)
    out.append("problem: ").append(p.Where).append(": ").append(p.What).append("\n");
  if (report.Clean())
    out += "clean: no problems found\n";
  else
    out += std::to_string(report.Problems.size()) +
           (report.Problems.size() == 1 ? " problem\n" : " problems\n");
  return out;
}
