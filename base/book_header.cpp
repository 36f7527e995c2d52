#include "base/book_header.h"

#include <algorithm>
#include <cstring>

namespace {

// One field's place in the record: encoding and decoding walk the same list.
template <typename TRecord, typename TFields>
void EveryField(TRecord&& on, TFields& h) {
  namespace at = HeaderAt;
  on.Text(at::Title, h.Title);
  on.Text(at::Author, h.Author);
  on.Text(at::Publisher, h.Publisher);
  on.Text(at::Edition, h.Edition);
  on.Word(at::Unused400, h.Unused400);
  on.Word(at::BookWidth, h.BookWidth);
  on.Word(at::BookHeight, h.BookHeight);
  on.Word(at::LeftMargin, h.LeftMargin);
  on.Word(at::TopMargin, h.TopMargin);
  on.Word(at::RightMargin, h.RightMargin);
  on.Word(at::BottomMargin, h.BottomMargin);
  on.Word(at::Unused41C, h.Unused41C);
  on.Word(at::BackgroundImage, h.BackgroundImage);
  on.Word(at::FirstDigitImage, h.FirstDigitImage);
  on.Word(at::Unused428, h.Unused428);
  on.Word(at::Unused42C, h.Unused42C);
  on.Byte(at::ImageTransparency, h.ImageTransparency);
  for (int i = 0; i < 3; ++i) on.Byte(at::ImageTransparentColor + i, h.ImageTransparentColor[i]);
  on.Byte(at::Unused434, h.Unused434);
  on.Raw(at::Unused435, h.Unused435);
  on.Raw(at::Unused535, h.Unused535);
  on.Byte(at::ShowPrint, h.ShowPrint);
  on.Word(at::FirstPairPage, h.FirstPairPage);
  on.Byte(at::ShowSpine, h.ShowSpine);
  on.Word(at::SpineColor, h.SpineColor);
  on.Word(at::HideAbout, h.HideAbout);
}

struct TWriter {
  std::uint8_t* Out;
  template <typename T>
  void Word(int at, T v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) Out[at + i] = static_cast<std::uint8_t>(u >> (8 * i));
  }
  void Byte(int at, std::uint8_t v) { Out[at] = v; }
  void Text(int at, const std::string& text) {
    const std::size_t n = std::min<std::size_t>(text.size(), HeaderAt::TextSlot - 1);
    Out[at] = static_cast<std::uint8_t>(n);
    std::memcpy(Out + at + 1, text.data(), n);
  }
  void Raw(int at, const std::string& bytes) {
    std::memcpy(Out + at, bytes.data(), std::min<std::size_t>(bytes.size(), HeaderAt::RawSlot));
  }
};

struct TReader {
  const std::uint8_t* In;
  template <typename T>
  void Word(int at, T& v) {
    std::uint32_t u = 0;
    for (int i = 3; i >= 0; --i) u = (u << 8) | In[at + i];
    v = static_cast<T>(u);
  }
  void Byte(int at, std::uint8_t& v) { v = In[at]; }
  // n <= 255 always fits the slot.
  void Text(int at, std::string& text) {
    text.assign(reinterpret_cast<const char*>(In + at + 1), In[at]);
  }
  void Raw(int at, std::string& bytes) {
    bytes.assign(reinterpret_cast<const char*>(In + at), HeaderAt::RawSlot);
  }
};

}  // namespace

std::vector<std::uint8_t> EncodeHeader(const TBookHeaderFields& fields) {
  std::vector<std::uint8_t> record(HeaderAt::Size, 0);
  EveryField(TWriter{record.data()}, fields);
  return record;
}

void DecodeHeader(const std::uint8_t* raw, TBookHeaderFields& fields) {
  EveryField(TReader{raw}, fields);
}
