// The body of a book source: CommonMark, parsed by the cmark library, with
// this language's additions read from the tree:
//   {#name}, {page:name}  in text: an anchor, a page reference
//   \fill                 in a one-line paragraph: room to the column's edge
//   \pagebreak, \align X, \space N   block commands on lines of their own
//   // ...                a comment line (outside code blocks)
//   \{ \} \\ \*           the characters themselves, never additions
// A picture is a paragraph holding one image (or one linked image) and at
// most anchors besides.
//
// GitHub's extensions are read too (the cmark-gfm library): tables,
// ~~strikethrough~~, bare web and mail addresses as links, task lists, and
// footnotes, which are numbered through the book and called by a linked
// [n]. Their blocks follow their chapter (before the next "# " heading or
// block command), marked with their number, each note led by a linked [n]
// back to its call; the typesetter sets them at the foot of the page that
// calls them.
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>
#include <cmark-gfm/node.h>  // a footnote reference's definition

#include <algorithm>
#include <cctype>
#include <iterator>
#include <map>
#include <string_view>
#include <sstream>
#include <utility>

#include "base/outside_links.h"
#include "tools/make/html_text.h"
#include "tools/make/markup.h"
#include "tools/make/source_text.h"

namespace {

// Escapes the additions must see are hidden from cmark as private-use
// characters and given back as the characters themselves afterwards.
const std::string EscapePairs[][2] = {{"\\\\", "\xEE\x80\x80"},
                                      {"\\{", "\xEE\x80\x81"},
                                      {"\\}", "\xEE\x80\x82"},
                                      {"\\*", "\xEE\x80\x83"}};

std::string Protect(const std::string& line) {
  std::string out;
  out.reserve(line.size());
  // Every escape starts with a backslash: what lies between is copied whole.
  for (size_t i = 0; i < line.size();) {
    const size_t at = std::min(line.find('\\', i), line.size());
    out.append(line, i, at - i);
    if (at == line.size()) break;
    i = at + 1;
    const auto e = std::find_if(std::begin(EscapePairs), std::end(EscapePairs),
                                [&](const auto& e) { return line.compare(at, 2, e[0]) == 0; });
    if (e == std::end(EscapePairs)) {
      out.push_back('\\');
    } else {
      out += (*e)[1];
      ++i;
    }
  }
  return out;
}

// The characters back; in code (where escapes mean nothing) with their
// backslash.
std::string Unprotect(const std::string& text, bool code) {
  std::string out;
  out.reserve(text.size());
  // Every stand-in starts with the same lead byte.
  const char lead = EscapePairs[0][1][0];
  for (size_t i = 0; i < text.size();) {
    const size_t at = std::min(text.find(lead, i), text.size());
    out.append(text, i, at - i);
    if (at == text.size()) break;
    const auto e = std::find_if(std::begin(EscapePairs), std::end(EscapePairs),
                                [&](const auto& e) { return text.compare(at, 3, e[1]) == 0; });
    if (e == std::end(EscapePairs)) {
      out.push_back(lead);
      i = at + 1;
    } else {
      out += code ? (*e)[0] : (*e)[0].substr(1);
      i = at + 3;
    }
  }
  return out;
}

// The cast matters: isalnum is undefined for negative values, which bytes above 127 are where char
// is signed.
bool IsNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
}

constexpr int MaxNesting = 8;  // lists and quotes inside each other
constexpr int MaxInlineDepth = 64;

struct TContext {
  int Indent = 0, Right = 0, Depth = 0;
  std::string Marker;  // the next block's list marker
  bool Tight = false;
  std::vector<std::string> Lists;  // TBlock::ListMarkers
  std::vector<TQuoteRule> Quotes;  // TBlock::Quotes
};

class TBodyBuilder {
 public:
  TBodyBuilder(TDocument& doc, const std::string& file) : Doc(doc), File(file) {}

  void Parse(const std::vector<std::string>& lines, const std::vector<int>& numbers) {
    bool fence = false;
    std::string fenceMark;
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::string t = Trim(lines[i]);
      const TSourcePos pos{File, numbers[i]};
      if (!fence && (StartsWith(t, "```") || StartsWith(t, "~~~"))) {
        fence = true;
        fenceMark = t.substr(0, 3);
      } else if (fence && StartsWith(t, fenceMark)) {
        fence = false;
      } else if (!fence && !Doc.Markdown && StartsWith(t, "//")) {
        continue;
      } else if (!fence && t.size() > 1 && t[0] == '\\' &&
                 std::isalpha(static_cast<unsigned char>(t[1])) && !StartsWith(t, "\\fill") &&
                 (!Doc.Markdown || IsBlockCommand(t))) {
        Flush();
        BlockCommand(t, pos);
        continue;
      }
      Lines.push_back(fence ? lines[i] : Protect(lines[i]));
      Numbers.push_back(numbers[i]);
    }
    Flush();
  }

 private:
  [[noreturn]] void Fail(const TSourcePos& pos, const std::string& message) const {
    throw TSourceError(pos, message);
  }

  TSourcePos PosOf(cmark_node* node) const {
    const int line = cmark_node_get_start_line(node);
    if (Numbers.empty()) return {File, 0};
    const size_t i = line >= 1 ? std::min(static_cast<size_t>(line - 1), Numbers.size() - 1) : 0;
    return {File, Numbers[i]};
  }

  // A Markdown line that starts with a backslash and a word is a command
  // only when it is one of the language's own.
  static bool IsBlockCommand(const std::string& line) {
    for (const char* c : {"\\pagebreak", "\\align", "\\space"}) {
      const size_t n = std::char_traits<char>::length(c);
      if (line.compare(0, n, c) == 0 && (line.size() == n || line[n] == ' ' || line[n] == '\t'))
        return true;
    }
    return false;
  }

  void BlockCommand(const std::string& line, const TSourcePos& pos) {
    std::istringstream in(line);
    std::string command, arg, extra;
    in >> command >> arg >> extra;
    if (!extra.empty()) Fail(pos, command + ": too many arguments");
    if (command == "\\pagebreak") {
      if (!arg.empty()) Fail(pos, "\\pagebreak takes no argument");
      TBlock b;
      b.What = TBlock::Kind::PageBreak;
      b.Pos = pos;
      Doc.Blocks.push_back(b);
    } else if (command == "\\align") {
      const std::string a = Lower(arg);
      if (a == "left")
        Align = TAlign::Left;
      else if (a == "right")
        Align = TAlign::Right;
      else if (a == "center" || a == "centre")
        Align = TAlign::Centre;
      else if (a == "justify")
        Align = TAlign::Justify;
      else
        Fail(pos, "\\align takes left, right, center or justify");
    } else if (command == "\\space") {
      TBlock b;
      b.What = TBlock::Kind::Space;
      b.Pos = pos;
      b.Pixels = ParseInt(arg, pos, "\\space", 1, 16384);
      Doc.Blocks.push_back(b);
    } else {
      Fail(pos,
           "unknown command " + command + " (a line may hold \\pagebreak, \\align or \\space)");
    }
  }

  // Parses the lines gathered since the last block command.
  void Flush() {
    if (Lines.empty()) return;
    std::string text;
    for (const std::string& l : Lines) text += l + "\n";
    cmark_node* root = ParseCommonMark(text);
    try {
      for (cmark_node* n = cmark_node_first_child(root); n; n = cmark_node_next(n)) {
        if (cmark_node_get_type(n) == CMARK_NODE_FOOTNOTE_DEFINITION) continue;
        if (cmark_node_get_type(n) == CMARK_NODE_HEADING && cmark_node_get_heading_level(n) == 1)
          Notes();
        Blocks(n, TContext());
      }
      Notes();
    } catch (...) {
      cmark_node_free(root);
      throw;
    }
    cmark_node_free(root);
    // The nodes are gone: their numbers and calls with them.
    NoteNumbers.clear();
    NoteCalls.clear();
    Lines.clear();
    Numbers.clear();
  }

  static cmark_node* ParseCommonMark(const std::string& text) {
    cmark_gfm_core_extensions_ensure_registered();
    cmark_parser* parser =
        cmark_parser_new(CMARK_OPT_DEFAULT | CMARK_OPT_SMART | CMARK_OPT_FOOTNOTES);
    for (const char* name : {"table", "strikethrough", "autolink", "tasklist"})
      if (cmark_syntax_extension* e = cmark_find_syntax_extension(name))
        cmark_parser_attach_syntax_extension(parser, e);
    cmark_parser_feed(parser, text.data(), text.size());
    cmark_node* root = cmark_parser_finish(parser);
    cmark_parser_free(parser);
    return root;
  }

  // ---- Footnotes ----------------------------------------------------------------

  // A call: "[n]" linked to the note, with an anchor for the way back.
  void NoteCall(cmark_node* ref, std::uint8_t flags, std::vector<TSpan>& out) {
    const TSourcePos pos{File, Line};
    cmark_node* def = ref->parent_footnote_def;
    TSpan s;
    s.Pos = pos;
    if (!def) {
      s.Text = BodyText(
          "[^" + std::string(cmark_node_get_literal(ref) ? cmark_node_get_literal(ref) : "") + "]",
          pos);
      s.Flags = flags;
      out.push_back(std::move(s));
      return;
    }
    auto [it, fresh] = NoteNumbers.emplace(def, NextNote);
    if (fresh) ++NextNote;
    const std::string n = std::to_string(it->second);
    if (fresh) Called.push_back(def);
    const int calls = ++NoteCalls[def];
    s.What = TSpan::Kind::Anchor;
    s.Text = "fnref-" + n + (calls > 1 ? "-" + std::to_string(calls) : "");
    if (calls == 1) s.Note = it->second;
    out.push_back(s);
    s.Note = 0;
    s.What = TSpan::Kind::Text;
    s.Text = "[" + n + "]";
    s.Link = "#fn-" + n;
    out.push_back(std::move(s));
  }

  // The notes called since the last were set, each led by "[n]" back to
  // its first call.
  void Notes() {
    for (size_t k = 0; k < Called.size(); ++k) {  // a note may call another
      cmark_node* def = Called[k];
      const std::string n = std::to_string(NoteNumbers[def]);
      const size_t first = Doc.Blocks.size();
      for (cmark_node* c = cmark_node_first_child(def); c; c = cmark_node_next(c))
        Blocks(c, TContext());
      if (first == Doc.Blocks.size() || Doc.Blocks[first].What != TBlock::Kind::Paragraph) {
        TBlock b;
        b.Pos = PosOf(def);
        b.Align = Align;
        Doc.Blocks.insert(Doc.Blocks.begin() + static_cast<std::ptrdiff_t>(first), std::move(b));
      }
      for (size_t i = first; i < Doc.Blocks.size(); ++i) Doc.Blocks[i].Note = NoteNumbers[def];
      TBlock& b = Doc.Blocks[first];
      std::vector<TSpan> lead(3);
      lead[0].What = TSpan::Kind::Anchor;
      lead[0].Text = "fn-" + n;
      lead[1].Text = "[" + n + "]";
      lead[1].Link = "#fnref-" + n;
      lead[2].What = TSpan::Kind::Space;
      for (TSpan& s : lead) s.Pos = b.Pos;
      b.Spans.insert(b.Spans.begin(), std::make_move_iterator(lead.begin()),
                     std::make_move_iterator(lead.end()));
      Tidy(b.Spans);
    }
    Called.clear();
  }

  // ---- Blocks -------------------------------------------------------------------

  void Blocks(cmark_node* n, TContext ctx) {
    const TSourcePos pos = PosOf(n);
    if (std::string_view(cmark_node_get_type_string(n)) == "table") return Table(n, ctx);
    switch (cmark_node_get_type(n)) {
      case CMARK_NODE_PARAGRAPH: return Paragraph(n, ctx);
      case CMARK_NODE_HEADING: return Heading(n);
      case CMARK_NODE_BLOCK_QUOTE: {
        ctx.Quotes.push_back({ctx.Indent, ctx.Lists.size(), ++QuotesSeen});
        Nest(ctx, pos);
        ctx.Right += NestIndent;
        for (cmark_node* c = cmark_node_first_child(n); c; c = cmark_node_next(c)) {
          Blocks(c, ctx);
          ctx.Marker.clear();
          ctx.Tight = false;
        }
        return;
      }
      case CMARK_NODE_LIST: return List(n, ctx);
      case CMARK_NODE_CODE_BLOCK: {
        TBlock b;
        b.What = TBlock::Kind::Code;
        b.Pos = pos;
        Nested(b, ctx);
        b.Tight = ctx.Tight;
        std::string line;
        std::istringstream in(cmark_node_get_literal(n) ? cmark_node_get_literal(n) : "");
        int k = 0;
        while (std::getline(in, line)) {
          std::string cp;
          for (char c : BodyText(Unprotect(line, true), {File, pos.Line + 1 + k}))
            cp += c == '\t' ? "    " : std::string(1, c);
          b.CodeLines.push_back(cp);
          ++k;
        }
        Doc.Blocks.push_back(std::move(b));
        return;
      }
      case CMARK_NODE_THEMATIC_BREAK: {
        TBlock b;
        b.What = TBlock::Kind::Rule;
        b.Pos = pos;
        Nested(b, ctx);
        Doc.Blocks.push_back(b);
        return;
      }
      case CMARK_NODE_HTML_BLOCK:
        if (!Doc.Markdown)
          Fail(pos, "HTML is not part of a book source (write \\< for the character)");
        return HtmlBlock(n, ctx);
      default: return;
    }
  }

  // A table of GitHub's kind: its rows' cells read as headings are, the
  // header row bold.
  void Table(cmark_node* n, const TContext& ctx) {
    TBlock b;
    b.What = TBlock::Kind::Table;
    b.Pos = PosOf(n);
    Nested(b, ctx);
    const int columns = std::max(1, static_cast<int>(cmark_gfm_extensions_get_table_columns(n)));
    const std::uint8_t* align = cmark_gfm_extensions_get_table_alignments(n);
    for (int c = 0; c < columns; ++c) {
      const char a = align ? static_cast<char>(align[c]) : 0;
      b.Columns.push_back(a == 'r' ? TAlign::Right : a == 'c' ? TAlign::Centre : TAlign::Left);
    }
    for (cmark_node* row = cmark_node_first_child(n); row; row = cmark_node_next(row)) {
      const bool header = std::string_view(cmark_node_get_type_string(row)) == "table_header";
      if (header) b.HeaderRows = static_cast<int>(b.Cells.size()) + 1;
      b.Cells.emplace_back();
      for (cmark_node* cell = cmark_node_first_child(row); cell; cell = cmark_node_next(cell)) {
        Line = PosOf(cell).Line;
        std::vector<TSpan> spans;
        for (cmark_node* c = cmark_node_first_child(cell); c; c = cmark_node_next(c))
          Inlines(c, header ? emBold : 0, std::string(), spans, 0);
        Tidy(spans);
        b.Cells.back().push_back(std::move(spans));
      }
      b.Cells.back().resize(static_cast<size_t>(columns));
    }
    Doc.Blocks.push_back(std::move(b));
  }

  // The room of the lists and quotes a block stands in.
  static void Nested(TBlock& b, const TContext& ctx) {
    b.Indent = ctx.Indent;
    b.ListMarkers = ctx.Lists;
    b.RightIndent = ctx.Right;
    b.Quotes = ctx.Quotes;
  }

  void Nest(TContext& ctx, const TSourcePos& pos) const {
    if (++ctx.Depth > MaxNesting)
      Fail(pos, "lists and quotes nest at most " + std::to_string(MaxNesting) + " deep");
    ctx.Indent += NestIndent;
  }

  void List(cmark_node* n, TContext ctx) {
    const TSourcePos pos = PosOf(n);
    Nest(ctx, pos);
    const bool ordered = cmark_node_get_list_type(n) == CMARK_ORDERED_LIST;
    int number = cmark_node_get_list_start(n);
    const bool paren = cmark_node_get_list_delim(n) == CMARK_PAREN_DELIM;
    const bool tight = cmark_node_get_list_tight(n) != 0;
    ctx.Lists.push_back(ListMarkers(n, ctx.Depth));
    bool first = true;
    for (cmark_node* item = cmark_node_first_child(n); item;
         item = cmark_node_next(item), ++number) {
      TContext inner = ctx;
      inner.Marker = ordered ? std::to_string(number) + (paren ? ")" : ".")
                             : std::string(ctx.Depth % 2 == 1 ? "\u2022" : "\u2013");
      if (std::string_view(cmark_node_get_type_string(item)) == "tasklist")
        inner.Marker = cmark_gfm_extensions_get_tasklist_item_checked(item) ? "[x]" : "[ ]";
      // The first item follows what came before as the context says (a
      // list nested in a tight list is tight from its first item on).
      inner.Tight = first ? ctx.Tight : tight;
      for (cmark_node* c = cmark_node_first_child(item); c; c = cmark_node_next(c)) {
        Blocks(c, inner);
        inner.Marker.clear();
        inner.Tight = tight;
      }
      first = false;
    }
  }

  // The markers a list's items may show, one a line: its highest number
  // (digits are as wide as each other), or its bullet and task boxes.
  static std::string ListMarkers(cmark_node* n, int depth) {
    int count = 0;
    bool tasks = false;
    for (cmark_node* item = cmark_node_first_child(n); item; item = cmark_node_next(item)) {
      ++count;
      tasks = tasks || std::string_view(cmark_node_get_type_string(item)) == "tasklist";
    }
    if (cmark_node_get_list_type(n) == CMARK_ORDERED_LIST) {
      const long last = static_cast<long>(cmark_node_get_list_start(n)) + std::max(0, count - 1);
      return std::to_string(last) + (cmark_node_get_list_delim(n) == CMARK_PAREN_DELIM ? ")" : ".");
    }
    return std::string(depth % 2 == 1 ? "\u2022" : "\u2013") + (tasks ? "\n[ ]\n[x]" : "");
  }

  // The direct image of a picture paragraph (inside its link, if any).
  static cmark_node* PictureOf(cmark_node* child, std::string& link) {
    if (cmark_node_get_type(child) == CMARK_NODE_IMAGE) return child;
    if (cmark_node_get_type(child) != CMARK_NODE_LINK) return nullptr;
    cmark_node* image = cmark_node_first_child(child);
    if (!image || cmark_node_next(image) || cmark_node_get_type(image) != CMARK_NODE_IMAGE)
      return nullptr;
    link = cmark_node_get_url(child) ? cmark_node_get_url(child) : "";
    return image;
  }

  // Markdown: a picture on the web, which the book cannot carry.
  bool Remote(const char* url) const {
    return Doc.Markdown && url && JudgeOutsideLink(url) == OutsideLinkVerdict::Allowed &&
           Lower(std::string(url)).rfind("mailto:", 0) != 0;
  }

  static bool Followable(const std::string& link) {
    return link[0] == '#' || JudgeOutsideLink(link) == OutsideLinkVerdict::Allowed;
  }

  // Searches the whole subtree, so an image inside emphasis is found as well.
  static bool HasImage(cmark_node* n) {
    if (cmark_node_get_type(n) == CMARK_NODE_IMAGE) return true;
    for (cmark_node* c = cmark_node_first_child(n); c; c = cmark_node_next(c))
      if (HasImage(c)) return true;
    return false;
  }

  void Paragraph(cmark_node* n, const TContext& ctx) {
    const TSourcePos pos = PosOf(n);
    Line = pos.Line;
    // A picture: one image, and anchors or spaces besides.
    cmark_node* image = nullptr;
    std::string link;
    bool other = false, mixed = false;
    for (cmark_node* c = cmark_node_first_child(n); c; c = cmark_node_next(c)) {
      std::string l;
      if (cmark_node* im = PictureOf(c, l); im && !image) {
        image = im;
        link = l;
      } else if (HasImage(c)) {
        mixed = true;
      } else {
        other = true;
      }
    }
    std::vector<TSpan>& spans = SpanScratch;
    spans.clear();
    for (cmark_node* c = cmark_node_first_child(n); c; c = cmark_node_next(c))
      if (!image || (c != image && cmark_node_first_child(c) != image))
        Inlines(c, 0, std::string(), spans, 0);
    Tidy(spans);
    for (const TSpan& s : spans)
      mixed = mixed || (image && other && s.What != TSpan::Kind::Anchor &&
                        s.What != TSpan::Kind::Space && s.What != TSpan::Kind::Break);
    if (image && mixed && !Doc.Markdown)
      Fail(pos, "a picture ![](file.png) stands on a line of its own");
    if (image && (mixed || Remote(cmark_node_get_url(image)))) {
      // Markdown: the pictures are set in the sentence (a picture on the web as its description).
      image = nullptr;
      spans.clear();
      for (cmark_node* c = cmark_node_first_child(n); c; c = cmark_node_next(c))
        Inlines(c, 0, std::string(), spans, 0);
      Tidy(spans);
    }
    if (image) {
      TBlock b;
      b.What = TBlock::Kind::Picture;
      b.Align = Align;
      b.Pos = pos;
      for (const TSpan& s : spans)
        if (s.What == TSpan::Kind::Anchor) b.Anchors.push_back(s.Text);
      const char* url = cmark_node_get_url(image);
      b.Picture = ParseFile(url ? Unprotect(url, false) : "", pos, "picture", Doc.Folder);
      b.Link = LinkTarget(Unprotect(link, false), pos);
      if (b.Link.find(' ') != std::string::npos)
        Fail(pos, "the link's target \"" + b.Link + "\" holds a space");
      if (Doc.Markdown && !b.Link.empty() && !Followable(b.Link)) {
        AddWarning(Doc, pos,
                   "the link " + Quoted(b.Link) +
                       " is not one a book can follow (#anchor, http, https, mailto); the picture "
                       "is set without it");
        b.Link.clear();
      }
      Doc.Blocks.push_back(std::move(b));
      return;
    }
    if (spans.empty()) return;
    TBlock b;
    b.What = TBlock::Kind::Paragraph;
    b.Align = Align;
    b.Pos = pos;
    b.Spans.assign(std::make_move_iterator(spans.begin()), std::make_move_iterator(spans.end()));
    Nested(b, ctx);
    b.Marker = ctx.Marker;
    b.Tight = ctx.Tight;
    Doc.Blocks.push_back(std::move(b));
  }

  void Heading(cmark_node* n) {
    const TSourcePos pos = PosOf(n);
    Line = pos.Line;
    std::vector<TSpan>& spans = SpanScratch;
    spans.clear();
    for (cmark_node* c = cmark_node_first_child(n); c; c = cmark_node_next(c))
      Inlines(c, 0, std::string(), spans, 0);
    Tidy(spans);
    TBlock b;
    b.Spans.reserve(spans.size());
    b.What = TBlock::Kind::Heading;
    b.Level = std::clamp(cmark_node_get_heading_level(n), 1, 6);
    b.Pos = pos;
    for (TSpan& s : spans) {
      if (s.What == TSpan::Kind::Break && Doc.Markdown) s.What = TSpan::Kind::Space;
      if (s.What == TSpan::Kind::Picture && Doc.Markdown) {
        AddWarning(Doc, pos,
                   "a heading holds text only: the picture " + s.Text + " in it is left out");
        continue;
      }
      if (s.What == TSpan::Kind::Anchor) {
        b.Anchors.push_back(s.Text);
      } else if (s.What != TSpan::Kind::Text && s.What != TSpan::Kind::Space) {
        Fail(pos, "a heading holds text only (its anchor goes at its end: {#name})");
      } else if (!s.Link.empty() && !Doc.Markdown) {
        Fail(pos, "a heading cannot be a link");
      } else {
        if (!s.Link.empty())
          AddWarning(
              Doc, pos,
              "a heading is not a link: its text is set, the link " + Quoted(s.Link) + " left out");
        s.Link.clear();
        b.Spans.push_back(std::move(s));
      }
    }
    Tidy(b.Spans);
    if (b.Spans.empty() && !Doc.Markdown) Fail(pos, "the heading has no text");
    if (b.Spans.empty()) {
      // An empty heading shows nothing; anchors set on it stay at its place.
      for (const std::string& a : b.Anchors) {
        TSpan s;
        s.What = TSpan::Kind::Anchor;
        s.Text = a;
        s.Pos = pos;
        b.Spans.push_back(std::move(s));
      }
      if (b.Spans.empty()) return;
      b.What = TBlock::Kind::Paragraph;
      b.Anchors.clear();
    }
    Doc.Blocks.push_back(std::move(b));
  }

  // No space at either end, never two in a row. In place: the spans kept
  // are moved down over those left out.
  static void Tidy(std::vector<TSpan>& spans) {
    size_t kept = 0;  // spans[0, kept) are tidy
    const auto last = [&] { return spans[kept - 1].What; };
    for (size_t i = 0; i < spans.size(); ++i) {
      const TSpan::Kind what = spans[i].What;
      if (what == TSpan::Kind::Space &&
          (kept == 0 || last() == TSpan::Kind::Space || last() == TSpan::Kind::Break ||
           last() == TSpan::Kind::Fill))
        continue;
      if ((what == TSpan::Kind::Break || what == TSpan::Kind::Fill) && kept > 0 &&
          last() == TSpan::Kind::Space)
        --kept;
      if (kept != i) spans[kept] = std::move(spans[i]);
      ++kept;
    }
    while (kept > 0 && (last() == TSpan::Kind::Space || last() == TSpan::Kind::Break)) --kept;
    spans.erase(spans.begin() + static_cast<std::ptrdiff_t>(kept), spans.end());
  }

  // ---- Inlines ------------------------------------------------------------------

  void Inlines(cmark_node* n, std::uint8_t flags, const std::string& link, std::vector<TSpan>& out,
               int depth) {
    const TSourcePos pos{File, Line};
    if (depth > MaxInlineDepth) Fail(pos, "emphasis and links nest too deep");
    if (depth == 0 && !cmark_node_previous(n)) Script = 0;  // a <sup> ends with its block
    if (std::string_view(cmark_node_get_type_string(n)) == "strikethrough") {
      for (cmark_node* c = cmark_node_first_child(n); c; c = cmark_node_next(c))
        Inlines(c, flags | emStrike, link, out, depth + 1);
      return;
    }
    switch (cmark_node_get_type(n)) {
      case CMARK_NODE_FOOTNOTE_REFERENCE: return NoteCall(n, flags, out);
      case CMARK_NODE_TEXT:
        return Text(cmark_node_get_literal(n) ? cmark_node_get_literal(n) : "", flags, link, out);
      case CMARK_NODE_SOFTBREAK: ++Line; return AddSpace(out);
      case CMARK_NODE_LINEBREAK: {
        ++Line;
        TSpan s;
        s.What = TSpan::Kind::Break;
        s.Pos = pos;
        out.push_back(s);
        return;
      }
      case CMARK_NODE_CODE: {
        const std::string code = BodyText(
            Unprotect(cmark_node_get_literal(n) ? cmark_node_get_literal(n) : "", true), pos);
        std::string word;
        auto flush = [&] {
          if (word.empty()) return;
          TSpan s;
          s.Text = word;
          s.Flags = flags & ~(emBold | emItalic);
          s.Code = true;
          s.Link = link;
          s.Script = Script;
          s.Pos = pos;
          out.push_back(s);
          word.clear();
        };
        for (char c : code) {
          if (c == ' ') {
            flush();
            AddSpace(out);
          } else {
            word.push_back(c);
          }
        }
        flush();
        return;
      }
      case CMARK_NODE_HTML_INLINE:
        if (!Doc.Markdown)
          Fail(pos, "HTML is not part of a book source (write \\< for the character)");
        return InlineHtml(cmark_node_get_literal(n) ? cmark_node_get_literal(n) : "", pos, out);
      case CMARK_NODE_EMPH:
      case CMARK_NODE_STRONG: {
        const std::uint8_t f =
            flags | (cmark_node_get_type(n) == CMARK_NODE_EMPH ? emItalic : emBold);
        for (cmark_node* c = cmark_node_first_child(n); c; c = cmark_node_next(c))
          Inlines(c, f, link, out, depth + 1);
        return;
      }
      case CMARK_NODE_LINK: {
        if (!link.empty() && !Doc.Markdown) Fail(pos, "a link cannot hold another link");
        std::string target =
            LinkTarget(Unprotect(cmark_node_get_url(n) ? cmark_node_get_url(n) : "", false), pos);
        if (target.empty() && !Doc.Markdown) Fail(pos, "the link has no target");
        if (Doc.Markdown && !link.empty()) {
          target = link;  // a link in a picture's description inside a link
        } else if (Doc.Markdown && (target.empty() || !Followable(target))) {
          AddWarning(Doc, pos,
                     "the link " + Quoted(target) +
                         " is not one a book can follow (#anchor, http, https, mailto); its text "
                         "is set without it");
          target.clear();
        }
        const size_t before = out.size();
        for (cmark_node* c = cmark_node_first_child(n); c; c = cmark_node_next(c))
          Inlines(c, flags, target, out, depth + 1);
        bool text = false;
        for (size_t i = before; i < out.size(); ++i)
          text = text || out[i].What == TSpan::Kind::Text;
        if (!text && !Doc.Markdown) Fail(pos, "the link has no text");
        if (!text && !target.empty())
          AddWarning(Doc, pos, "the link " + Quoted(target) + " has no text and is left out");
        return;
      }
      case CMARK_NODE_IMAGE: {
        if (!Doc.Markdown) Fail(pos, "a picture ![](file.png) stands on a line of its own");
        const char* url = cmark_node_get_url(n);
        if (!Remote(url)) {
          // A picture inside a sentence, set in the line.
          TSpan s;
          s.What = TSpan::Kind::Picture;
          s.Text = ParseFile(url ? Unprotect(url, false) : "", pos, "picture", Doc.Folder);
          s.Link = link;
          s.Pos = pos;
          out.push_back(std::move(s));
          return;
        }
        AddWarning(Doc, pos,
                   "the picture " + Quoted(url) +
                       " is on the web, not in the book: its description is set in its place");
        for (cmark_node* c = cmark_node_first_child(n); c; c = cmark_node_next(c))
          Inlines(c, flags, link, out, depth + 1);
        return;
      }
      default: return;
    }
  }

  void InlineHtml(const std::string& html, const TSourcePos& pos, std::vector<TSpan>& out) {
    std::string name;
    switch (ClassifyHtml(html, name)) {
      case THtmlPiece::Comment: return;
      case THtmlPiece::LineBreak: {
        TSpan s;
        s.What = TSpan::Kind::Break;
        s.Pos = pos;
        out.push_back(s);
        return;
      }
      case THtmlPiece::Tag:
        // <sup> and <sub> raise or lower the text up to their closing tag
        // (not nested: the innermost holds).
        if (name == "sup" || name == "sub") {
          Script = name == "sup" ? 1 : -1;
          return;
        }
        if (name == "/sup" || name == "/sub") {
          Script = 0;
          return;
        }
        // A closing tag was named with its opening one.
        if (!name.empty() && name[0] != '/')
          AddWarning(Doc, pos, "the HTML tag <" + name + "> is left out (its text is kept)");
        return;
    }
  }

  // Markdown: an HTML block's text as a paragraph of plain words.
  void HtmlBlock(cmark_node* n, const TContext& ctx) {
    const TSourcePos pos = PosOf(n);
    std::vector<std::string> dropped;
    const std::string text =
        HtmlBlockText(cmark_node_get_literal(n) ? cmark_node_get_literal(n) : "", dropped);
    if (!dropped.empty()) {
      std::string names;
      for (const std::string& d : dropped) names += (names.empty() ? "<" : ", <") + d + ">";
      AddWarning(Doc, pos, "the HTML " + names + " is left out (its text is kept)");
    }
    TBlock b;
    b.What = TBlock::Kind::Paragraph;
    b.Align = Align;
    b.Pos = pos;
    Nested(b, ctx);
    b.Marker = ctx.Marker;
    b.Tight = ctx.Tight;
    Line = pos.Line;
    std::string word;
    const auto flush = [&] {
      if (word.empty()) return;
      TSpan s;
      s.Text = BodyText(Unprotect(word, false), {File, Line});
      s.Pos = {File, Line};
      b.Spans.push_back(std::move(s));
      word.clear();
    };
    for (char c : text) {
      if (c == ' ' || c == '\t' || c == '\n') {
        flush();
        if (c == '\n') ++Line;
        AddSpace(b.Spans);
      } else {
        word += c;
      }
    }
    flush();
    Tidy(b.Spans);
    if (!b.Spans.empty()) Doc.Blocks.push_back(std::move(b));
  }

  // Adds without looking at its neighbours; Tidy removes the surplus later. The space carries no
  // link or flags of its own.
  void AddSpace(std::vector<TSpan>& out) {
    TSpan s;
    s.What = TSpan::Kind::Space;
    s.Pos = {File, Line};
    out.push_back(s);
  }

  // Text with the additions: anchors, page references, \fill.
  void Text(const std::string& raw, std::uint8_t flags, const std::string& link,
            std::vector<TSpan>& out) {
    const TSourcePos pos{File, Line};
    std::string word;
    auto flush = [&] {
      if (word.empty()) return;
      TSpan s;
      s.Text = BodyText(Unprotect(word, false), pos);
      s.Flags = flags;
      s.Link = link;
      s.Script = Script;
      s.Pos = pos;
      out.push_back(std::move(s));
      word.clear();
    };
    for (size_t i = 0; i < raw.size();) {
      const char c = raw[i];
      if (c == ' ' || c == '\t') {
        flush();
        AddSpace(out);
        ++i;
      } else if (c == '{' && (!Doc.Markdown || Addition(raw, i))) {
        flush();
        i = Brace(raw, i, out);
      } else if (c == '\\' && i + 1 < raw.size() &&
                 std::isalpha(static_cast<unsigned char>(raw[i + 1]))) {
        size_t k = i + 1;
        while (k < raw.size() && std::isalpha(static_cast<unsigned char>(raw[k]))) ++k;
        const std::string name = raw.substr(i + 1, k - i - 1);
        if (name != "fill" && Doc.Markdown) {
          word.append(raw, i, k - i);
          i = k;
          continue;
        }
        if (name != "fill") Fail(pos, "unknown command \\" + name + " inside a paragraph");
        flush();
        TSpan s;
        s.What = TSpan::Kind::Fill;
        s.Pos = pos;
        out.push_back(s);
        i = k;
      } else if (c == '*' && i + 1 < raw.size() && raw[i + 1] != ' ' && !Doc.Markdown) {
        // A star cmark found no partner for: in a book, a mistake.
        Fail(pos, raw.compare(i, 2, "**") == 0 ? "** (bold) is not closed in this paragraph"
                                               : "* (italic) is not closed in this paragraph");
      } else {
        // The run of plain characters up to the next that means something.
        const size_t end = std::min(raw.find_first_of(" \t{\\*", i + 1), raw.size());
        word.append(raw, i, end - i);
        i = end;
      }
    }
    flush();
  }

  // Whether raw[at] starts a whole {#name} or {page:name}.
  static bool Addition(const std::string& raw, size_t at) {
    size_t i = at + 1;
    if (i < raw.size() && raw[i] == '#')
      ++i;
    else if (raw.compare(i, 5, "page:") == 0)
      i += 5;
    else
      return false;
    const size_t start = i;
    while (i < raw.size() && IsNameChar(raw[i])) ++i;
    return i > start && i < raw.size() && raw[i] == '}';
  }

  // {#name} or {page:name} at raw[at]; returns the index after it.
  size_t Brace(const std::string& raw, size_t at, std::vector<TSpan>& out) {
    const TSourcePos pos{File, Line};
    TSpan s;
    s.Pos = pos;
    size_t i = at + 1;
    const char* what = "{#name}";
    if (i < raw.size() && raw[i] == '#') {
      ++i;
      s.What = TSpan::Kind::Anchor;
    } else if (raw.compare(i, 5, "page:") == 0) {
      i += 5;
      s.What = TSpan::Kind::PageRef;
      what = "{page:name}";
    } else {
      Fail(pos,
           "{ starts an anchor {#name} or a page reference {page:name}; write \\{ for the "
           "character");
    }
    const size_t start = i;
    while (i < raw.size() && IsNameChar(raw[i])) ++i;
    if (i == start)
      Fail(pos, std::string(what) + ": a name of letters, digits, - _ or . is missing");
    s.Text = raw.substr(start, i - start);
    if (i >= raw.size() || raw[i] != '}') Fail(pos, std::string(what) + ": '}' expected");
    out.push_back(s);
    return i + 1;
  }

  TDocument& Doc;
  TSourceFile File;
  TAlign Align = TAlign::Justify;
  std::vector<std::string> Lines;  // since the last block command
  std::vector<int> Numbers;
  int Line = 0;  // the source line of the inline being read
  // A paragraph's or heading's spans while they are read: its memory kept
  // from block to block, the block given a copy of its own size.
  std::vector<TSpan> SpanScratch;
  // Footnotes: numbers through the book, calls of each, and those called
  // in this chapter and not yet set (nodes of the tree being read).
  std::map<cmark_node*, int> NoteNumbers;
  std::map<cmark_node*, int> NoteCalls;
  std::vector<cmark_node*> Called;
  int NextNote = 1;
  std::int8_t Script = 0;  // inside <sup> (+1) or <sub> (-1)
  int QuotesSeen = 0;
};

}  // namespace

void ParseBody(TDocument& doc, const std::vector<std::string>& lines,
               const std::vector<int>& numbers, const std::string& file) {
  TBodyBuilder(doc, file).Parse(lines, numbers);
}
