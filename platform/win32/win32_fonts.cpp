// The installed face for a family and style on Windows: GDI picks it (its
// substitutions included), and the font file's bytes come from GDI too
// (GetFontData), so FreeType draws it exactly as it draws the same file on
// Linux.
#include <memory>
#include <vector>

#include "platform/common/font_match.h"
#include "platform/win32/win32_state.h"

namespace plat::detail {

namespace {

// The bytes of every face handed out, kept for the process: the fonts
// drawn from them live as long.
std::vector<std::unique_ptr<std::vector<unsigned char>>>& Kept() {
  static std::vector<std::unique_ptr<std::vector<unsigned char>>> kept;
  return kept;
}

struct TDc {
  ::HDC Dc = ::CreateCompatibleDC(nullptr);
  ~TDc() {
    if (Dc) ::DeleteDC(Dc);
  }
};

struct TFont {
  ::HFONT Font;
  ~TFont() {
    if (Font) ::DeleteObject(Font);
  }
};

constexpr DWORD CollectionTag = 0x66637474;  // 'ttcf', read as GetFontData wants it

}  // namespace

FontFileChoice MatchSystemFont(const std::string& family, bool bold, bool italic) {
  FontFileChoice choice;
  LOGFONTW lf{};
  lf.lfHeight = -64;
  lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = italic ? TRUE : FALSE;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfOutPrecision = OUT_TT_ONLY_PRECIS;  // an outline face, never a bitmap one
  const std::wstring face = win32::WideFromUtf8(family.empty() ? std::string("Arial") : family);
  wcsncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
  TDc dc;
  TFont font{::CreateFontIndirectW(&lf)};
  if (!dc.Dc || !font.Font) return choice;
  ::HGDIOBJ before = ::SelectObject(dc.Dc, font.Font);
  // A collection's whole file (its face index is not told: the first), else
  // the face's own file.
  DWORD table = CollectionTag;
  DWORD size = ::GetFontData(dc.Dc, table, 0, nullptr, 0);
  if (size == GDI_ERROR) {
    table = 0;
    size = ::GetFontData(dc.Dc, table, 0, nullptr, 0);
  }
  if (size != GDI_ERROR && size > 0) {
    auto bytes = std::make_unique<std::vector<unsigned char>>(size);
    if (::GetFontData(dc.Dc, table, 0, bytes->data(), size) == size) {
      wchar_t name[LF_FACESIZE] = {};
      ::GetTextFaceW(dc.Dc, LF_FACESIZE, name);
      choice.family = win32::Utf8FromWide(name);
      choice.file = "system:" + choice.family + (bold ? ":bold" : "") + (italic ? ":italic" : "");
      choice.data = bytes->data();
      choice.size = bytes->size();
      // The face's own style, which GDI would otherwise make up.
      OUTLINETEXTMETRICW otm{};
      otm.otmSize = sizeof otm;
      if (::GetOutlineTextMetricsW(dc.Dc, sizeof otm, &otm)) {
        choice.embolden = bold && (otm.otmfsSelection & 0x20) == 0;
        choice.oblique = italic && (otm.otmfsSelection & 0x01) == 0;
      }
      Kept().push_back(std::move(bytes));
    }
  }
  ::SelectObject(dc.Dc, before);
  return choice;
}

}  // namespace plat::detail
