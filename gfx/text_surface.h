// TSurface: a picture that text can be drawn on. A device-kind TXif plus the
// font and text colour of the current style, text measuring and drawing, and
// what page drawing needs for blended book images and the link map.
//
// Text colours are COLORREF values (red in the low byte) as the style table
// stores them; pixel words and TransparentColor use the view layout (blue in
// the low byte).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "gfx/link_map.h"
#include <vector>

#include "gfx/image_surface.h"
#include "styles/styles.h"
#include "platform/api.h"

class TSurface {
 public:
  std::int32_t StyleIndex = -1;                 // style whose font is selected; -1 when none
  const TStyleTable* StyleTable = nullptr;      // the table StyleIndex is of; not owned
  plat::HFONT Font = nullptr;                   // the font made for StyleIndex
  plat::HGDIOBJ OldFont = nullptr;              // what the context held before Font
  T2D* LinkMap = nullptr;                       // link map of the page being drawn; not owned
  std::uint8_t Transparency = 255;              // for blended book images
  std::uint32_t TransparentColor = 0x00FFFFFF;  // key for blended book images (pixel word)
  std::unique_ptr<TXif> View;                   // device-kind view, owned

  // A device-kind view of width x height; the context draws text with a
  // transparent background.
  TSurface(int width, int height);
  ~TSurface();
  TSurface(const TSurface&) = delete;
  TSurface& operator=(const TSurface&) = delete;

  plat::HDC DC() const { return View->DC; }
  int Width() const { return View->Width; }
  int Height() const { return View->Height; }

  // Makes and selects the font (and text colour) of style index of the
  // table given, when it is of kind Space. Selecting the style already
  // selected (the same number of the same table) costs nothing; a style of
  // another kind, or a number outside the table, keeps the previous font.
  void SelectStyle(int index, const TStyleTable& styles);
  // Selects the previous font back; StyleIndex becomes -1. The fonts made
  // stay until the surface goes: a page switches between a few styles many
  // times, and a description met again reuses its font.
  void ReleaseFont();

  // The platform font description of a style font: height -(Size*96)/72,
  // weight 400/700 (Bold), italic/underline/strike-out bytes from Flags,
  // character set 1, face name cut to 31 characters, everything else 0.
  static plat::FontDescription MakeFontDescription(const TStyleFont& font);

  // Size in pixels of text in the selected font.
  plat::Size TextExtent(const std::string& text);
  int TextWidth(const std::string& text) { return TextExtent(text).cx; }
  int TextHeight(const std::string& text) { return TextExtent(text).cy; }
  // The selected font's ascent. Asked of the context once per font that
  // SelectStyle selects (a page asks for every text item); a font put into
  // the context another way, with no style selected, is asked every time.
  int Ascent();

  // Before text is drawn through the context (x, y, advances as for
  // plat::ExtTextOutA): when the view has an underlay, the pixels the text
  // will change are put right first. TextOut does this itself.
  void SettleUnderText(int x, int y, const char* text, int length, const std::int32_t* advances);
  // Draws text with its cell's top-left at (x, y) in the current colour,
  // background untouched; an empty text draws nothing.
  void TextOut(const std::string& text, int x, int y);
  // Draws text with explicit line breaks: line feeds are dropped, each
  // carriage return ends a line, an empty line is drawn as " ", and each
  // line moves y down by its own height. No wrapping.
  void TextOutLines(const std::string& text, int x, int y);

  std::uint32_t Pixel(int x, int y) const { return View->PixelAt(x, y); }
  void FillRect(int x1, int y1, int x2, int y2, std::uint32_t colour) {
    View->FillRect(x1, y1, x2, y2, colour);
  }
  int CurrentStyle() const { return StyleIndex; }

 private:
  struct TMadeFont {
    plat::FontDescription Description;
    plat::HFONT Font = nullptr;
  };
  std::vector<TMadeFont> MadeFonts;  // every font made for this surface, owned
  int StyleAscent = -1;              // Ascent of StyleIndex's font; -1 until asked
  plat::HFONT FontFor(const plat::FontDescription& fd);
};

// Puts a plain font (face, points; weight 400, character set 1) into a
// context, replacing the one an earlier call put there. slot is the caller's
// and empty before the first call; it keeps the font the first call
// displaced. points 0 restores that font, deletes ours and empties slot.
void SetSimpleFont(plat::HDC dc, plat::HFONT& slot, const std::string& face, int points);

// Fills the triangle with apex (apexX, apexY) and base (leftX..rightX, baseY)
// row by row from the apex row to the base row: each row starts at the left
// edge rounded and is (right - left) rounded pixels long, the edges
// accumulated in double precision, ties to even. The apex row has width 0.
// Clipped to the view; baseY <= apexY fills nothing.
void FillTriangle(tview& view, int apexX, int apexY, int leftX, int rightX, int baseY,
                  std::uint32_t value);
