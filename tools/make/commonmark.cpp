// The body of a book source: CommonMark, parsed by the cmark library, with
// this language's additions read from the tree:
//   {#name}, {page:name}  in text: an anchor, a page reference
//   \fill                 in a one-line paragraph: room to the column's edge
//   \pagebreak, \align X, \space N   block commands on lines of their own
//   // ...                a comment line (outside code blocks)
//   \{ \} \\ \*           the characters themselves, never additions
// A picture is a paragraph holding one image (or one linked image) and at
// most anchors besides.
#include <cmark.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <sstream>
#include <utility>

#include "tools/make/markup.h"
#include "tools/make/source_text.h"

namespace {

// Escapes the additions must see are hidden from cmark as private-use
// characters and given back as the characters themselves afterwards.
const std::string kEscapes[][2] = {{"\\\\", "\xEE\x80\x80"}, {"\\{", "\xEE\x80\x81"},
                                   {"\\}", "\xEE\x80\x82"}, {"\\*", "\xEE\x80\x83"}};

std::string Protect(const std::string& line) {
  std::string out;
  out.reserve(line.size());
  // Every escape starts with a backslash: what lies between is copied whole.
  for (size_t i = 0; i < line.size();) {
    const size_t at = std::min(line.find('\\', i), line.size());
    out.append(line, i, at - i);
    if (at == line.size()) break;
    i = at + 1;
    const auto e = std::find_if(std::begin(kEscapes), std::end(kEscapes),
                                [&](const auto& e) { return line.compare(at, 2, e[0]) == 0; });
    if (e == std::end(kEscapes)) {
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
  const char lead = kEscapes[0][1][0];
  for (size_t i = 0; i < text.size();) {
    const size_t at = std::min(text.find(lead, i), text.size());
    out.append(text, i, at - i);
    if (at == text.size()) break;
    const auto e = std::find_if(std::begin(kEscapes), std::end(kEscapes),
                                [&](const auto& e) { return text.compare(at, 3, e[1]) == 0; });
    if (e == std::end(kEscapes)) {
      out.push_back(lead);
      i = at + 1;
    } else {
      out += code ? (*e)[0] : (*e)[0].substr(1);
      i = at + 3;
    }
  }
  return out;
}

bool IsNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
}

constexpr int kMaxNesting = 8;    // lists and quotes inside each other
constexpr int kMaxInlineDepth = 64;

struct TContext {
  int Indent = 0, Right = 0, Depth = 0;
  std::string Marker;  // the next block's list marker
  bool Tight = false;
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
      } else if (!fence && StartsWith(t, "//")) {
        continue;
      } else if (!fence && t.size() > 1 && t[0] == '\\' && std::isalpha(static_cast<unsigned char>(t[1])) &&
                 !StartsWith(t, "\\fill")) {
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
      if (a == "left") Align = TAlign::Left;
      else if (a == "right") Align = TAlign::Right;
      else if (a == "center" || a == "centre") Align = TAlign::Centre;
      else if (a == "justify") Align = TAlign::Justify;
      else Fail(pos, "\\align takes left, right, center or justify");
    } else if (command == "\\space") {
      TBlock b;
      b.What = TBlock::Kind::Space;
      b.Pos = pos;
      b.Pixels = ParseInt(arg, pos, "\\space", 1, 16384);
      Doc.Blocks.push_back(b);
    } else {
      Fail(pos, "unknown command " + command + " (a line may hold \\pagebreak, \\align or \\space)");
    }
  }

  // Parses the lines gathered since the last block command.
  void Flush() {
    if (Lines.empty()) return;
    std::string text;
    for (const std::string& l : Lines) text += l + "\n";
    cmark_node* root = cmark_parse_document(text.data(), text.size(), CMARK_OPT_DEFAULT);
    try {
      for (cmark_node* n = cmark_node_first_child(root); n; n = cmark_node_next(n)) Blocks(n, TContext());
    } catch (...) {
      cmark_node_free(root);
      throw;
    }
    cmark_node_free(root);
    Lines.clear();
    Numbers.clear();
  }

  // ---- Blocks -------------------------------------------------------------------

  void Blocks(cmark_node* n, TContext ctx) {
    const TSourcePos pos = PosOf(n);
    switch (cmark_node_get_type(n)) {
      case CMARK_NODE_PARAGRAPH: return Paragraph(n, ctx);
      case CMARK_NODE_HEADING: return Heading(n);
      case CMARK_NODE_BLOCK_QUOTE: {
        Nest(ctx, pos);
        ctx.Right += kNestIndent;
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
        b.Indent = ctx.Indent;
        b.RightIndent = ctx.Right;
        b.Tight = ctx.Tight;
        std::string line;
        std::istringstream in(cmark_node_get_literal(n) ? cmark_node_get_literal(n) : "");
        int k = 0;
        while (std::getline(in, line)) {
          std::string cp;
          for (char c : BodyText(Unprotect(line, true), {File, pos.Line + 1 + k})) cp += c == '\t' ? "    " : std::string(1, c);
          b.CodeLines.push_back(cp);
          ++k;
        }
        Doc.Blocks.push_back(std::move(b));
        return;
      }
      case CMARK_NODE_THEMATIC_BREAK: {
        TBlock b;
        b.What = TBlock::Kind::Space;
        b.Pos = pos;
        b.Pixels = std::max(1, Doc.Settings.ParagraphSpace);
        Doc.Blocks.push_back(b);
        return;
      }
      case CMARK_NODE_HTML_BLOCK:
        Fail(pos, "HTML is not part of a book source (write \\< for the character)");
      default:
        return;
    }
  }

  void Nest(TContext& ctx, const TSourcePos& pos) const {
    if (++ctx.Depth > kMaxNesting)
      Fail(pos, "lists and quotes nest at most " + std::to_string(kMaxNesting) + " deep");
    ctx.Indent += kNestIndent;
  }

  void List(cmark_node* n, TContext ctx) {
    const TSourcePos pos = PosOf(n);
    Nest(ctx, pos);
    const bool ordered = cmark_node_get_list_type(n) == CMARK_ORDERED_LIST;
    int number = cmark_node_get_list_start(n);
    const bool paren = cmark_node_get_list_delim(n) == CMARK_PAREN_DELIM;
    const bool tight = cmark_node_get_list_tight(n) != 0;
    bool first = true;
    for (cmark_node* item = cmark_node_first_child(n); item; item = cmark_node_next(item), ++number) {
      TContext inner = ctx;
      inner.Marker = ordered ? std::to_string(number) + (paren ? ")" : ".")
                             : std::string(ctx.Depth % 2 == 1 ? "\u2022" : "\u2013");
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

  // The direct image of a picture paragraph (inside its link, if any).
  static cmark_node* PictureOf(cmark_node* child, std::string& link) {
    if (cmark_node_get_type(child) == CMARK_NODE_IMAGE) return child;
    if (cmark_node_get_type(child) != CMARK_NODE_LINK) return nullptr;
    cmark_node* image = cmark_node_first_child(child);
    if (!image || cmark_node_next(image) || cmark_node_get_type(image) != CMARK_NODE_IMAGE) return nullptr;
    link = cmark_node_get_url(child) ? cmark_node_get_url(child) : "";
    return image;
  }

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
    bool other = false;
    for (cmark_node* c = cmark_node_first_child(n); c; c = cmark_node_next(c)) {
      std::string l;
      if (cmark_node* im = PictureOf(c, l); im && !image) {
        image = im;
        link = l;
      } else if (HasImage(c)) {
        Fail(pos, "a picture ![](file.png) stands on a line of its own");
      } else {
        other = true;
      }
    }
    std::vector<TSpan>& spans = SpanScratch;
    spans.clear();
    for (cmark_node* c = cmark_node_first_child(n); c; c = cmark_node_next(c))
      if (!image || (c != image && cmark_node_first_child(c) != image)) Inlines(c, 0, std::string(), spans, 0);
    Tidy(spans);
    if (image) {
      TBlock b;
      b.What = TBlock::Kind::Picture;
      b.Align = Align;
      b.Pos = pos;
      for (const TSpan& s : spans)
        if (s.What == TSpan::Kind::Anchor) b.Anchors.push_back(s.Text);
        else if (s.What != TSpan::Kind::Space && s.What != TSpan::Kind::Break && other)
          Fail(pos, "a picture ![](file.png) stands on a line of its own");
      const char* url = cmark_node_get_url(image);
      b.Picture = ParseFile(url ? Unprotect(url, false) : "", pos, "picture", Doc.Folder);
      b.Link = LinkTarget(Unprotect(link, false), pos);
      if (b.Link.find(' ') != std::string::npos) Fail(pos, "the link's target \"" + b.Link + "\" holds a space");
      Doc.Blocks.push_back(std::move(b));
      return;
    }
    if (spans.empty()) return;
    TBlock b;
    b.What = TBlock::Kind::Paragraph;
    b.Align = Align;
    b.Pos = pos;
    b.Spans.assign(std::make_move_iterator(spans.begin()), std::make_move_iterator(spans.end()));
    b.Indent = ctx.Indent;
    b.RightIndent = ctx.Right;
    b.Marker = ctx.Marker;
    b.Tight = ctx.Tight;
    Doc.Blocks.push_back(std::move(b));
  }

  void Heading(cmark_node* n) {
    const TSourcePos pos = PosOf(n);
    Line = pos.Line;
    std::vector<TSpan>& spans = SpanScratch;
    spans.clear();
    for (cmark_node* c = cmark_node_first_child(n); c; c = cmark_node_next(c)) Inlines(c, 0, std::string(), spans, 0);
    Tidy(spans);
    TBlock b;
    b.Spans.reserve(spans.size());
    b.What = TBlock::Kind::Heading;
    // Deeper levels are sections too.
    b.Level = cmark_node_get_heading_level(n) <= 1 ? 1 : 2;
    b.Pos = pos;
    for (TSpan& s : spans) {
      if (s.What == TSpan::Kind::Anchor) {
        b.Anchors.push_back(s.Text);
      } else if (s.What != TSpan::Kind::Text && s.What != TSpan::Kind::Space) {
        Fail(pos, "a heading holds text only (its anchor goes at its end: {#name})");
      } else if (!s.Link.empty()) {
        Fail(pos, "a heading cannot be a link");
      } else {
        b.Spans.push_back(std::move(s));
      }
    }
    Tidy(b.Spans);
    if (b.Spans.empty()) Fail(pos, "the heading has no text");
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
          (kept == 0 || last() == TSpan::Kind::Space || last() == TSpan::Kind::Break || last() == TSpan::Kind::Fill))
        continue;
      if ((what == TSpan::Kind::Break || what == TSpan::Kind::Fill) && kept > 0 && last() == TSpan::Kind::Space)
        --kept;
      if (kept != i) spans[kept] = std::move(spans[i]);
      ++kept;
    }
    while (kept > 0 && (last() == TSpan::Kind::Space || last() == TSpan::Kind::Break)) --kept;
    spans.erase(spans.begin() + static_cast<std::ptrdiff_t>(kept), spans.end());
  }

  // ---- Inlines ------------------------------------------------------------------

  void Inlines(cmark_node* n, std::uint8_t flags, const std::string& link, std::vector<TSpan>& out, int depth) {
    const TSourcePos pos{File, Line};
    if (depth > kMaxInlineDepth) Fail(pos, "emphasis and links nest too deep");
    switch (cmark_node_get_type(n)) {
      case CMARK_NODE_TEXT:
        return Text(cmark_node_get_literal(n) ? cmark_node_get_literal(n) : "", flags, link, out);
      case CMARK_NODE_SOFTBREAK:
        ++Line;
        return AddSpace(out);
      case CMARK_NODE_LINEBREAK: {
        ++Line;
        TSpan s;
        s.What = TSpan::Kind::Break;
        s.Pos = pos;
        out.push_back(s);
        return;
      }
      case CMARK_NODE_CODE: {
        const std::string code = BodyText(Unprotect(cmark_node_get_literal(n) ? cmark_node_get_literal(n) : "", true), pos);
        std::string word;
        auto flush = [&] {
          if (word.empty()) return;
          TSpan s;
          s.Text = word;
          s.Flags = flags & ~(kBold | kItalic);
          s.Code = true;
          s.Link = link;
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
        Fail(pos, "HTML is not part of a book source (write \\< for the character)");
      case CMARK_NODE_EMPH:
      case CMARK_NODE_STRONG: {
        const std::uint8_t f = flags | (cmark_node_get_type(n) == CMARK_NODE_EMPH ? kItalic : kBold);
        for (cmark_node* c = cmark_node_first_child(n); c; c = cmark_node_next(c)) Inlines(c, f, link, out, depth + 1);
        return;
      }
      case CMARK_NODE_LINK: {
        if (!link.empty()) Fail(pos, "a link cannot hold another link");
        const std::string target = LinkTarget(Unprotect(cmark_node_get_url(n) ? cmark_node_get_url(n) : "", false), pos);
        if (target.empty()) Fail(pos, "the link has no target");
        const size_t before = out.size();
        for (cmark_node* c = cmark_node_first_child(n); c; c = cmark_node_next(c)) Inlines(c, flags, target, out, depth + 1);
        bool text = false;
        for (size_t i = before; i < out.size(); ++i) text = text || out[i].What == TSpan::Kind::Text;
        if (!text) Fail(pos, "the link has no text");
        return;
      }
      case CMARK_NODE_IMAGE:
        Fail(pos, "a picture ![](file.png) stands on a line of its own");
      default:
        return;
    }
  }

  void AddSpace(std::vector<TSpan>& out) {
    TSpan s;
    s.What = TSpan::Kind::Space;
    s.Pos = {File, Line};
    out.push_back(s);
  }

  // Text with the additions: anchors, page references, \fill.
  void Text(const std::string& raw, std::uint8_t flags, const std::string& link, std::vector<TSpan>& out) {
    const TSourcePos pos{File, Line};
    std::string word;
    auto flush = [&] {
      if (word.empty()) return;
      TSpan s;
      s.Text = BodyText(Unprotect(word, false), pos);
      s.Flags = flags;
      s.Link = link;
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
      } else if (c == '{') {
        flush();
        i = Brace(raw, i, out);
      } else if (c == '\\' && i + 1 < raw.size() && std::isalpha(static_cast<unsigned char>(raw[i + 1]))) {
        size_t k = i + 1;
        while (k < raw.size() && std::isalpha(static_cast<unsigned char>(raw[k]))) ++k;
        const std::string name = raw.substr(i + 1, k - i - 1);
        if (name != "fill") Fail(pos, "unknown command \\" + name + " inside a paragraph");
        flush();
        TSpan s;
        s.What = TSpan::Kind::Fill;
        s.Pos = pos;
        out.push_back(s);
        i = k;
      } else if (c == '*' && i + 1 < raw.size() && raw[i + 1] != ' ') {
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
      Fail(pos, "{ starts an anchor {#name} or a page reference {page:name}; write \\{ for the character");
    }
    const size_t start = i;
    while (i < raw.size() && IsNameChar(raw[i])) ++i;
    if (i == start) Fail(pos, std::string(what) + ": a name of letters, digits, - _ or . is missing");
    s.Text = raw.substr(start, i - start);
    if (i >= raw.size() || raw[i] != '}') Fail(pos, std::string(what) + ": '}' expected");
    out.push_back(s);
    return i + 1;
  }

  TDocument& Doc;
  std::string File;
  TAlign Align = TAlign::Justify;
  std::vector<std::string> Lines;  // since the last block command
  std::vector<int> Numbers;
  int Line = 0;  // the source line of the inline being read
  // A paragraph's or heading's spans while they are read: its memory kept
  // from block to block, the block given a copy of its own size.
  std::vector<TSpan> SpanScratch;
};

}  // namespace

void ParseBody(TDocument& doc, const std::vector<std::string>& lines, const std::vector<int>& numbers,
               const std::string& file) {
  TBodyBuilder(doc, file).Parse(lines, numbers);
}
