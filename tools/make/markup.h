// The book source: a header of `key: value` lines ended by a line "---",
// then a body of blocks (headings, paragraphs, pictures, page breaks,
// alignment and spacing commands) with inline marks for bold, italic, links,
// anchors and page references. README.md ("Publisher tools") describes the
// language with a complete example; this parser is its definition.
//
// Text is UTF-8 in the file and code page 1252 once parsed.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

struct TSourcePos {
  std::string File;
  int Line = 0;
};

// An error in the source, reported as "FILE:LINE: message".
class TSourceError : public std::runtime_error {
 public:
  TSourceError(const TSourcePos& pos, const std::string& message);
  TSourcePos Pos;
  std::string Message;
};

enum class TAlign : std::uint8_t { Left = 0, Right = 1, Centre = 2, Justify = 3 };

// Inline emphasis flags (the same bits as a style font's Flags).
inline constexpr std::uint8_t kBold = 1;
inline constexpr std::uint8_t kItalic = 2;

struct TSpan {
  enum class Kind { Text, Space, Anchor, PageRef, Fill };
  Kind What = Kind::Text;
  std::string Text;     // Text: the characters (no spaces); Anchor/PageRef: the anchor name
  std::uint8_t Flags = 0;
  std::string Link;     // Text inside a link: "#name" or an outside address
  TSourcePos Pos;
};

struct TBlock {
  enum class Kind { Paragraph, Heading, Picture, PageBreak, Space };
  Kind What = Kind::Paragraph;
  TAlign Align = TAlign::Justify;  // paragraphs and pictures: the alignment in force
  int Level = 1;                   // headings: 1 ("# "), 2 ("## ")
  std::vector<TSpan> Spans;        // paragraphs and headings
  std::string Picture;             // pictures: the PNG file, resolved against the source's folder
  std::string Link;                // pictures: where a linked picture leads, else empty
  std::vector<std::string> Anchors;  // headings and pictures: anchors set on them
  int Pixels = 0;                  // Space: the height of the gap
  TSourcePos Pos;
};

// Header values; each remembers the line it was set on (0: default).
struct TBookSettings {
  std::string Title = "Untitled", Author, Publisher, Edition = "1";
  std::int32_t Width = 680, Height = 450;
  std::array<std::int32_t, 4> Margins{25, 25, 365, 35};  // left, top, right, bottom
  std::int32_t FirstPairPage = 1;
  std::string Background;  // PNG file of the tiled page background, empty: white
  std::uint32_t TransparentColor = 0xFFFFFF;  // 0xRRGGBB
  std::uint8_t Transparency = 0;
  bool Spine = false;
  std::uint32_t SpineColor = 0x000000;  // 0xRRGGBB
  bool Print = true;
  bool About = true;
  std::string Cover;  // PNG file of the full-page cover, empty: none

  // Type. Fonts are family names as the platform layer resolves them.
  std::string Font = "Liberation Serif";
  std::int32_t FontSize = 12;  // points
  std::string HeadingFont = "Liberation Serif";
  std::int32_t HeadingSize = 20;     // level 1; level 2 is two thirds of it
  std::int32_t NumberSize = 10;      // page-number digits, in the body font
  std::uint32_t TextColor = 0x000000;     // 0xRRGGBB
  std::uint32_t LinkColor = 0x1A4A8A;
  std::uint32_t HeadingColor = 0x000000;
  std::int32_t Leading = 3;          // pixels added below every text line
  std::int32_t ParagraphSpace = 6;   // pixels between paragraphs
  std::int32_t Indent = 0;           // first-line indent of paragraphs
  std::string Language = "en-US";    // picks the hyphenation patterns
  bool Hyphenate = true;
  TSourcePos LanguagePos;            // where language was set (0: the default)

  TSourcePos GeometryPos;    // where width/height/margins were last set (for errors)
  TSourcePos BackgroundPos;  // where background was set
  TSourcePos CoverPos;       // where cover was set
};

struct TDocument {
  TBookSettings Settings;
  std::vector<TBlock> Blocks;
  std::string Folder;  // pictures are found relative to it
};

// Reads and parses the source file. Throws TSourceError.
TDocument ParseSourceFile(const std::string& path);
// Parses source text; `file` names it in errors, `folder` resolves pictures.
TDocument ParseSource(const std::string& text, const std::string& file, const std::string& folder);
