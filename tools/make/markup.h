// The book source: a header of `key: value` lines ended by a line "---",
// then a body in CommonMark (tools/make/commonmark.h) with this language's
// additions: anchors, page references, \fill, and the block commands
// \pagebreak, \align and \space on lines of their own. README.md
// ("Publisher tools") describes the language with a complete example.
//
// A Markdown file as authors write it is a source too: no header at all, or
// front matter between "---" lines (tools/make/front_matter.h). Such a file,
// and any file named *.md or *.markdown, is read by CommonMark's own rules
// where the book language is stricter: an unmatched * is a star, a link the
// book cannot follow and raw HTML become text with a warning.
//
// Text is UTF-8 in the file and code page 1252 once parsed.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

// The name of a source file, one copy shared by every position in it: a
// long book has millions of positions, and a copy of its path in each was
// most of a parsed book's memory.
class TSourceFile {
 public:
  TSourceFile() = default;
  TSourceFile(const std::string& name) : Shared(std::make_shared<const std::string>(name)) {}
  TSourceFile(const char* name) : TSourceFile(std::string(name)) {}
  const std::string& Name() const {
    static const std::string none;
    return Shared ? *Shared : none;
  }
  operator const std::string&() const { return Name(); }

 private:
  std::shared_ptr<const std::string> Shared;
};

struct TSourcePos {
  TSourceFile File;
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
// A paragraph's base direction: Auto takes its first character with a
// direction of its own.
enum class TDirection : std::uint8_t { Auto, Ltr, Rtl };

// Inline emphasis flags (the same bits as a style font's Flags).
inline constexpr std::uint8_t emBold = 1;
inline constexpr std::uint8_t emItalic = 2;
inline constexpr std::uint8_t emStrike = 8;  // ~~struck through~~

// (The small fields first: a long book has millions of spans.)
struct TSpan {
  enum class Kind : std::uint8_t { Text, Space, Anchor, PageRef, Fill, Break, Picture };
  Kind What = Kind::Text;
  std::uint8_t Flags = 0;
  bool Code = false;  // Text: inline code, set in the code face
  // Text: the characters (no spaces); Anchor/PageRef: the anchor name;
  // Picture (a picture inside a sentence): its PNG file, resolved
  std::string Text;
  std::string Link;        // Text inside a link: "#name" or an outside address
  int Note = 0;            // Anchor: the first call of footnote Note (numbered from 1)
  std::int8_t Script = 0;  // Text: +1 superscript (<sup>), -1 subscript (<sub>)
  TSourcePos Pos;
};

// Where a block quote starts: the room left of it (TBlock::Indent's part)
// and how many lists stand outside it (their markers' room is measured).
struct TQuoteRule {
  int Indent = 0;
  size_t Lists = 0;
  int Id = 0;  // the quote's, in the source's order
};

struct TBlock {
  enum class Kind { Paragraph, Heading, Picture, PageBreak, Space, Code, Table, Rule };
  Kind What = Kind::Paragraph;
  TAlign Align = TAlign::Justify;    // paragraphs and pictures: the alignment in force
  int Level = 1;                     // headings: 1 ("# ") to 6 ("###### ")
  std::vector<TSpan> Spans;          // paragraphs and headings
  std::string Picture;               // pictures: the PNG file, resolved against the source's folder
  std::string Link;                  // pictures: where a linked picture leads, else empty
  std::vector<std::string> Anchors;  // headings and pictures: anchors set on them
  int Pixels = 0;                    // Space: the height of the gap
  // Paragraphs and code inside lists and block quotes: room kept free on
  // the left and right, and the list item's marker hung into the left room.
  int Indent = 0, RightIndent = 0;
  std::string Marker;
  // Each list the block is in, outermost first: the markers its items may
  // show, one a line; the list takes the room its widest needs.
  std::vector<std::string> ListMarkers;
  // Each block quote the block is in, outermost first: a hairline down its
  // left side (tools/make/typeset_quotes.cpp).
  std::vector<TQuoteRule> Quotes;
  bool Tight = false;                  // no paragraph space before (items of a tight list)
  std::vector<std::string> CodeLines;  // Code: the lines, spaces kept
  // Table: rows of cells, each cell its spans; the first HeaderRows rows
  // are the header; each column's alignment (Justify: none given, left).
  std::vector<std::vector<std::vector<TSpan>>> Cells;
  std::vector<TAlign> Columns;
  int HeaderRows = 0;
  // > 0: a block of footnote Note, set at the foot of the page of its first
  // call (the call's anchor span carries the same number).
  int Note = 0;
  TSourcePos Pos;
};

// Calls f on every span of a block (TBlock or const TBlock), a table's
// cells' included.
template <class Block, class F>
void ForEachSpan(Block& b, F&& f) {
  for (auto& s : b.Spans) f(s);
  for (auto& row : b.Cells)
    for (auto& cell : row)
      for (auto& s : cell) f(s);
}

// Room each level of lists and block quotes takes, in pixels.
inline constexpr int NestIndent = 22;

// Header values; each remembers the line it was set on (0: default).
struct TBookSettings {
  std::string Title = "Untitled", Author, Publisher, Edition = "1";
  TSourcePos TitlePos, EditionPos;  // where title and edition were set (0: the default)
  std::int32_t Width = 680, Height = 450;
  std::array<std::int32_t, 4> Margins{25, 25, 365, 35};  // left, top, right, bottom
  std::int32_t FirstPairPage = 1;
  std::string Background;                     // PNG file of the tiled page background, empty: white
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
  std::int32_t HeadingSize = 20;             // level 1; level 2 is two thirds of it
  std::int32_t NumberSize = 10;              // page-number digits, in the body font
  std::string CodeFont = "Liberation Mono";  // code blocks and `code`, one point below the body
  std::uint32_t TextColor = 0x000000;        // 0xRRGGBB
  std::uint32_t LinkColor = 0x1A4A8A;
  std::uint32_t HeadingColor = 0x000000;
  std::int32_t Leading = 3;         // pixels added below every text line
  std::int32_t ParagraphSpace = 6;  // pixels between paragraphs
  std::int32_t Indent = 0;          // first-line indent of paragraphs
  std::string Language = "en-US";   // picks the hyphenation patterns
  bool Hyphenate = true;
  TDirection Direction = TDirection::Auto;  // of every paragraph
  TSourcePos LanguagePos;                   // where language was set (0: the default)

  TSourcePos GeometryPos;    // where width/height/margins were last set (for errors)
  TSourcePos BackgroundPos;  // where background was set
  TSourcePos CoverPos;       // where cover was set
};

struct TDocument {
  TBookSettings Settings;
  std::vector<TBlock> Blocks;
  std::string Folder;     // pictures are found relative to it
  bool Markdown = false;  // CommonMark's rules where the book language is stricter
  // "FILE:LINE: warning: message" for what the book sets otherwise than
  // written (a link it cannot follow, an HTML tag), in source order.
  std::vector<std::string> Warnings;
  std::unordered_set<std::string> WarningsGiven;  // the same set, to give each once
};

// Adds a warning at pos (the same message at the same place once).
void AddWarning(TDocument& doc, const TSourcePos& pos, const std::string& message);

// Parses the body lines (after the header's "---"); numbers[i] is the
// source line of lines[i]. Throws TSourceError.
void ParseBody(TDocument& doc, const std::vector<std::string>& lines,
               const std::vector<int>& numbers, const std::string& file);

// Reads and parses the source file. Throws TSourceError.
TDocument ParseSourceFile(const std::string& path);
// Parses source text; `file` names it in errors, `folder` resolves pictures.
TDocument ParseSource(const std::string& text, const std::string& file, const std::string& folder);
