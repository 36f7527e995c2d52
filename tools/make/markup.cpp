#include "tools/make/markup.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "tools/common/cp1252.h"

TSourceError::TSourceError(const TSourcePos& pos, const std::string& message)
    : std::runtime_error(pos.File + ":" + std::to_string(pos.Line) + ": " + message),
      Pos(pos),
      Message(message) {}

namespace {

std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

bool StartsWith(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string ToCp1252(const std::string& utf8, const TSourcePos& pos) {
  std::string out, bad;
  if (!Utf8ToCp1252(utf8, out, bad))
    throw TSourceError(pos, "the text holds " + bad +
                                ", which code page 1252 (the book's character set) cannot hold");
  return out;
}

// ---- Header values -----------------------------------------------------------

int ParseInt(const std::string& value, const TSourcePos& pos, const std::string& key, long lo,
             long hi) {
  const std::string v = Trim(value);
  size_t used = 0;
  long n = 0;
  try {
    n = std::stol(v, &used, 10);
  } catch (...) {
    used = 0;
  }
  if (v.empty() || used != v.size())
    throw TSourceError(pos, key + ": \"" + v + "\" is not a whole number");
  if (n < lo || n > hi)
    throw TSourceError(pos, key + ": " + v + " is outside " + std::to_string(lo) + ".." +
                                std::to_string(hi));
  return static_cast<int>(n);
}

std::uint32_t ParseColour(const std::string& value, const TSourcePos& pos, const std::string& key) {
  const std::string v = Trim(value);
  bool ok = v.size() == 7 && v[0] == '#';
  for (size_t i = 1; ok && i < v.size(); ++i) ok = std::isxdigit(static_cast<unsigned char>(v[i]));
  if (!ok) throw TSourceError(pos, key + ": \"" + v + "\" is not a colour of the form #RRGGBB");
  return static_cast<std::uint32_t>(std::stoul(v.substr(1), nullptr, 16));
}

bool ParseYesNo(const std::string& value, const TSourcePos& pos, const std::string& key) {
  const std::string v = Lower(Trim(value));
  if (v == "yes" || v == "on" || v == "true") return true;
  if (v == "no" || v == "off" || v == "false") return false;
  throw TSourceError(pos, key + ": \"" + Trim(value) + "\" is not yes or no");
}

std::string ParseFile(const std::string& value, const TSourcePos& pos, const std::string& key,
                      const std::string& folder) {
  const std::string v = Trim(value);
  if (v.empty()) throw TSourceError(pos, key + ": no file given");
  const std::filesystem::path p = std::filesystem::path(folder) / v;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(p, ec))
    throw TSourceError(pos, key + ": there is no file " + p.string());
  return p.string();
}

std::string ParseText(const std::string& value, const TSourcePos& pos, const std::string& key) {
  const std::string v = ToCp1252(Trim(value), pos);
  if (v.size() > 255)
    throw TSourceError(pos, key + ": " + std::to_string(v.size()) +
                                " characters; the book header holds at most 255");
  return v;
}

using TSetter = std::function<void(TBookSettings&, const std::string&, const TSourcePos&,
                                   const std::string& folder)>;

const std::map<std::string, TSetter>& HeaderKeys() {
  static const std::map<std::string, TSetter> keys = {
      {"title", [](TBookSettings& s, const std::string& v, const TSourcePos& p, const std::string&) { s.Title = ParseText(v, p, "title"); }},
      {"author", [](TBookSettings& s, const std::string& v, const TSourcePos& p, const std::string&) { s.Author = ParseText(v, p, "author"); }},
      {"publisher", [](TBookSettings& s, const std::string& v, const TSourcePos& p, const std::string&) { s.Publisher = ParseText(v, p, "publisher"); }},
      {"edition", [](TBookSettings& s, const std::string& v, const TSourcePos& p, const std::string&) { s.Edition = ParseText(v, p, "edition"); }},
      {"width", [](TBookSettings& s, const std::string& v, const TSourcePos& p, const std::string&) {
         s.Width = ParseInt(v, p, "width", 1, 16384);
         s.GeometryPos = p;
       }},
      {"height", [](TBookSettings& s, const std::string& v, const TSourcePos& p, const std::string&) {
         s.Height = ParseInt(v, p, "height", 1, 16384);
         s.GeometryPos = p;
       }},
      {"margins", [](TBookSettings& s, const std::string& v, const TSourcePos& p, const std::string&) {
         std::istringstream in(v);
         std::string part;
         std::vector<std::string> parts;
         while (in >> part) parts.push_back(part);
         if (parts.size() != 4)
           throw TSourceError(p, "margins: give four numbers: left, top, right and bottom");
         for (int i = 0; i < 4; ++i) s.Margins[static_cast<size_t>(i)] = ParseInt(parts[static_cast<size_t>(i)], p, "margins", 0, 16384);
         s.GeometryPos = p;
       }},
      {"first-pair-page", [](TBookSettings& s, const std::string& v, const TSourcePos& p, const std::string&) { s.FirstPairPage = ParseInt(v, p, "first-pair-page", 0, 1000000); }},
      {"background", [](TBookSettings& s, const std::string& v, const TSourcePos& p, const std::string& f) {
         s.Background = ParseFile(v, p, "background", f);
         s.BackgroundPos = p;
       }},
      {"transparent", [](TBookSettings& s, const std::string& v, const TSourcePos& p, const std::string&) { s.TransparentColor = ParseColour(v, p, "transparent"); }},
      {"transparency", [](TBookSettings& s, const std::string& v, const TSourcePos& p, const std::string&) { s.Transparency = static_cast<std::uint8_t>(ParseInt(v, p, "transparency", 0, 255)); }},
      {"spine", [](TBookSettings& s, const std::string& v, const TSourcePos& p, const std::string&) {
         const std::string t = Lower(Trim(v));
         if (t == "no" || t == "off") {
           s.Spine = false;
         } else {
           s.Spine = true;
           s.SpineColor = ParseColour(v, p, "spine");
         }
       }},
      {"print", [](TBookSettings& s, const std::string& v, const TSourcePos& p, const std::string&) { s.Print = ParseYesNo(v, p, "print"); }},
      {"about", [](TBookSettings& s, const std::string& v, const TSourcePos& p, const std::string&) { s.About = ParseYesNo(v, p, "about"); }},
      {"cover", [](TBookSettings& s, const std::string& v, const TSourcePos& p, const std::string& f) {
         s.Cover = ParseFile(v, p, "cover", f);
         s.CoverPos = p;
       }},
      {"font", [](TBookSettings& s, const std::string& v, const TSourcePos& p, const std::string&) {
         s.Font = ParseText(v, p, "font");
         if (s.Font.empty() || s.Font.size() > 31) throw TSourceError(p, "font: give a family name of 1 to 31 characters");
       }},
      {"font-size", [](TBookSettings& s, const std::string& v, const TSourcePos& p, const std::string&) { s.FontSize = ParseInt(v, p, "font-size", 4, 72); }},
      {"heading-font", [](TBookSettings& s, const std::string& v, const TSourcePos& p, const std::string&) {
         s.HeadingFont = ParseText(v, p, "heading-font");
         if (s.HeadingFont.empty() || s.HeadingFont.size() > 31) throw TSourceError(p, "heading-font: give a family name of 1 to 31 characters");
       }},
      {"heading-size", [](TBookSettings& s, const std::string& v, const TSourcePos& p, const std::string&) { s.HeadingSize = ParseInt(v, p, "heading-size", 4, 96); }},
      {"number-size", [](TBookSettings& s, const std::string& v, const TSourcePos& p, const std::string&) { s.NumberSize = ParseInt(v, p, "number-size", 4, 72); }},
      {"text-color", [](TBookSettings& s, const std::string& v, const TSourcePos& p, const std::string&) { s.TextColor = ParseColour(v, p, "text-color"); }},
      {"link-color", [](TBookSettings& s, const std::string& v, const TSourcePos& p, const std::string&) { s.LinkColor = ParseColour(v, p, "link-color"); }},
      {"heading-color", [](TBookSettings& s, const std::string& v, const TSourcePos& p, const std::string&) { s.HeadingColor = ParseColour(v, p, "heading-color"); }},
      {"leading", [](TBookSettings& s, const std::string& v, const TSourcePos& p, const std::string&) { s.Leading = ParseInt(v, p, "leading", 0, 100); }},
      {"paragraph-space", [](TBookSettings& s, const std::string& v, const TSourcePos& p, const std::string&) { s.ParagraphSpace = ParseInt(v, p, "paragraph-space", 0, 200); }},
      {"indent", [](TBookSettings& s, const std::string& v, const TSourcePos& p, const std::string&) { s.Indent = ParseInt(v, p, "indent", 0, 200); }},
      {"language", [](TBookSettings& s, const std::string& v, const TSourcePos& p, const std::string&) {
         const std::string t = Trim(v);
         bool ok = !t.empty() && t.size() <= 35 && std::isalpha(static_cast<unsigned char>(t[0]));
         for (char c : t) ok = ok && (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_');
         if (!ok) throw TSourceError(p, "language: \"" + t + "\" is not a language tag such as en-US");
         s.Language = t;
         s.LanguagePos = p;
       }},
      {"hyphenate", [](TBookSettings& s, const std::string& v, const TSourcePos& p, const std::string&) { s.Hyphenate = ParseYesNo(v, p, "hyphenate"); }},
  };
  return keys;
}

// ---- Inline marks ------------------------------------------------------------

bool IsNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
}

// A paragraph's text joined from its lines, with the line each byte came from.
struct TJoined {
  std::string Text;
  std::vector<int> LineOf;
  void Append(const std::string& line, int number) {
    if (!Text.empty()) {
      Text.push_back(' ');
      LineOf.push_back(number);
    }
    Text += line;
    LineOf.insert(LineOf.end(), line.size(), number);
  }
};

class TInlineParser {
 public:
  TInlineParser(const TJoined& joined, const std::string& file) : J(joined), File(file) {}

  std::vector<TSpan> Parse() {
    while (I < J.Text.size()) Step();
    FlushWord();
    if (Flags & kBold) throw TSourceError(OpenedAt[0], "** (bold) is not closed in this paragraph");
    if (Flags & kItalic) throw TSourceError(OpenedAt[1], "* (italic) is not closed in this paragraph");
    if (InLink) throw TSourceError(LinkAt, "[ (a link's text) is not closed by ](target)");
    // No space at either end; never two in a row.
    while (!Out.empty() && Out.back().What == TSpan::Kind::Space) Out.pop_back();
    return Out;
  }

 private:
  TSourcePos Here() const {
    return {File, J.LineOf.empty() ? 0 : J.LineOf[std::min(I, J.LineOf.size() - 1)]};
  }

  void FlushWord() {
    if (Word.empty()) return;
    TSpan s;
    s.What = TSpan::Kind::Text;
    s.Text = ToCp1252(Word, WordAt);
    s.Flags = Flags;
    s.Link = InLink ? PendingLink : std::string();
    s.Pos = WordAt;
    Out.push_back(s);
    if (InLink) LinkSpans.push_back(Out.size() - 1);
    Word.clear();
  }

  void AddChar(char c) {
    if (Word.empty()) WordAt = Here();
    Word.push_back(c);
  }

  void AddSpace() {
    FlushWord();
    if (Out.empty() || Out.back().What == TSpan::Kind::Space) return;
    TSpan s;
    s.What = TSpan::Kind::Space;
    s.Pos = Here();
    Out.push_back(s);
  }

  std::string ReadName(const char* what) {
    size_t start = I;
    while (I < J.Text.size() && IsNameChar(J.Text[I])) ++I;
    if (I == start)
      throw TSourceError(Here(), std::string(what) + ": a name of letters, digits, - _ or . is missing");
    return J.Text.substr(start, I - start);
  }

  void Expect(char c, const std::string& context) {
    if (I >= J.Text.size() || J.Text[I] != c)
      throw TSourceError(Here(), context + ": '" + std::string(1, c) + "' expected");
    ++I;
  }

  // {#name} or {page:name}
  void Brace() {
    FlushWord();
    const TSourcePos at = Here();
    ++I;
    TSpan s;
    s.Pos = at;
    if (I < J.Text.size() && J.Text[I] == '#') {
      ++I;
      s.What = TSpan::Kind::Anchor;
      s.Text = ReadName("{#name}");
      Expect('}', "{#name}");
    } else if (J.Text.compare(I, 5, "page:") == 0) {
      I += 5;
      s.What = TSpan::Kind::PageRef;
      s.Text = ReadName("{page:name}");
      Expect('}', "{page:name}");
    } else {
      throw TSourceError(at, "{ starts an anchor {#name} or a page reference {page:name}; write \\{ for the character");
    }
    Out.push_back(s);
  }

  void Stars() {
    size_t n = 0;
    while (I + n < J.Text.size() && J.Text[I + n] == '*') ++n;
    if (n > 3) throw TSourceError(Here(), "more than three * in a row");
    FlushWord();
    const TSourcePos at = Here();
    I += n;
    if (n >= 2) {
      Flags ^= kBold;
      OpenedAt[0] = at;
    }
    if (n == 1 || n == 3) {
      Flags ^= kItalic;
      OpenedAt[1] = at;
    }
  }

  void OpenLink() {
    if (InLink) throw TSourceError(Here(), "a link cannot hold another link");
    FlushWord();
    InLink = true;
    LinkAt = Here();
    LinkSpans.clear();
    ++I;
    // The target comes after the text; find it now so that the text's
    // spans can carry it. A ']' inside the text must be escaped.
    size_t k = I;
    while (k < J.Text.size() && J.Text[k] != ']') k += (J.Text[k] == '\\') ? 2 : 1;
    if (k >= J.Text.size() || k + 1 >= J.Text.size() || J.Text[k + 1] != '(')
      throw TSourceError(LinkAt, "[ (a link's text) is not closed by ](target)");
    const size_t close = J.Text.find(')', k + 2);
    if (close == std::string::npos) throw TSourceError(LinkAt, "the link's target is not closed by )");
    PendingLink = Trim(J.Text.substr(k + 2, close - k - 2));
    if (PendingLink.empty()) throw TSourceError(LinkAt, "the link has no target");
    if (PendingLink.find(' ') != std::string::npos)
      throw TSourceError(LinkAt, "the link's target \"" + PendingLink + "\" holds a space");
    PendingLink = ToCp1252(PendingLink, LinkAt);
    LinkEnd = k;
    LinkClose = close;
  }

  void CloseLink() {
    FlushWord();
    if (LinkSpans.empty()) throw TSourceError(LinkAt, "the link has no text");
    InLink = false;
    I = LinkClose + 1;
  }

  void Command() {
    size_t k = I + 1;
    while (k < J.Text.size() && std::isalpha(static_cast<unsigned char>(J.Text[k]))) ++k;
    const std::string name = J.Text.substr(I + 1, k - I - 1);
    if (name.empty()) {  // an escaped character
      if (I + 1 >= J.Text.size()) throw TSourceError(Here(), "\\ at the end of a paragraph");
      AddChar(J.Text[I + 1]);
      I += 2;
      return;
    }
    if (name == "fill") {
      FlushWord();
      while (!Out.empty() && Out.back().What == TSpan::Kind::Space) Out.pop_back();
      TSpan s;
      s.What = TSpan::Kind::Fill;
      s.Pos = Here();
      Out.push_back(s);
      I = k;
      while (I < J.Text.size() && J.Text[I] == ' ') ++I;
      return;
    }
    throw TSourceError(Here(), "unknown command \\" + name + " inside a paragraph");
  }

  void Step() {
    const char c = J.Text[I];
    if (InLink && I == LinkEnd) return CloseLink();
    if (c == ' ' || c == '\t') {
      AddSpace();
      ++I;
    } else if (c == '\\') {
      Command();
    } else if (c == '*') {
      Stars();
    } else if (c == '{') {
      Brace();
    } else if (c == '[') {
      OpenLink();
    } else if (c == '!' && I + 1 < J.Text.size() && J.Text[I + 1] == '[') {
      throw TSourceError(Here(), "a picture ![](file.png) stands on a line of its own");
    } else {
      AddChar(c);
      ++I;
    }
  }

  const TJoined& J;
  const std::string& File;
  size_t I = 0;
  std::string Word;
  TSourcePos WordAt;
  std::uint8_t Flags = 0;
  TSourcePos OpenedAt[2];
  bool InLink = false;
  TSourcePos LinkAt;
  std::string PendingLink;
  size_t LinkEnd = 0, LinkClose = 0;
  std::vector<size_t> LinkSpans;
  std::vector<TSpan> Out;
};

// ---- Blocks ------------------------------------------------------------------

// Takes trailing "{#name}" marks off a heading or picture line.
std::vector<std::string> TakeAnchors(std::string& line, const TSourcePos& pos) {
  std::vector<std::string> names;
  for (;;) {
    line = Trim(line);
    if (line.empty() || line.back() != '}') break;
    const size_t open = line.rfind("{#");
    if (open == std::string::npos) break;
    const std::string name = line.substr(open + 2, line.size() - open - 3);
    if (name.empty()) throw TSourceError(pos, "{#name}: the name is missing");
    for (char c : name)
      if (!IsNameChar(c)) throw TSourceError(pos, "{#" + name + "}: a name holds letters, digits, - _ or . only");
    names.insert(names.begin(), name);
    line.erase(open);
  }
  return names;
}

// "![alt](file)" or "[![alt](file)](link)" filling file and link; false when
// the line is not a picture.
bool MatchPicture(const std::string& line, std::string& file, std::string& link) {
  auto picture = [](const std::string& s, size_t at, size_t& end, std::string& target) {
    if (s.compare(at, 2, "![") != 0) return false;
    const size_t close = s.find("](", at + 2);
    if (close == std::string::npos) return false;
    const size_t paren = s.find(')', close + 2);
    if (paren == std::string::npos) return false;
    target = Trim(s.substr(close + 2, paren - close - 2));
    end = paren + 1;
    return true;
  };
  size_t end = 0;
  link.clear();
  if (picture(line, 0, end, file)) return end == line.size();
  if (line.size() > 1 && line[0] == '[' && picture(line, 1, end, file) &&
      line.compare(end, 2, "](") == 0 && line.back() == ')') {
    link = Trim(line.substr(end + 2, line.size() - end - 3));
    return !link.empty();
  }
  return false;
}

class TBodyParser {
 public:
  TBodyParser(TDocument& doc, const std::string& file) : Doc(doc), File(file) {}

  void Line(const std::string& raw, int number) {
    const std::string line = Trim(raw);
    const TSourcePos pos{File, number};
    if (StartsWith(line, "//")) return;
    if (line.empty()) return EndParagraph();
    if (StartsWith(line, "#")) return Heading(line, pos);
    if (line[0] == '\\' && line.size() > 1 && std::isalpha(static_cast<unsigned char>(line[1])))
      if (BlockCommand(line, pos)) return;
    std::string file, link;
    if (MatchPicture(line, file, link) ||
        (line.find("{#") != std::string::npos && [&] {
          std::string rest = line;
          TakeAnchors(rest, pos);
          return MatchPicture(rest, file, link);
        }()))
      return Picture(line, pos);
    if (Para.Text.empty()) ParaAt = pos;
    Para.Append(line, number);
  }

  void EndParagraph() {
    if (Para.Text.empty()) return;
    TBlock b;
    b.What = TBlock::Kind::Paragraph;
    b.Align = Align;
    b.Pos = ParaAt;
    b.Spans = TInlineParser(Para, File).Parse();
    Para = TJoined();
    if (!b.Spans.empty()) Doc.Blocks.push_back(std::move(b));
  }

 private:
  void Heading(const std::string& line, const TSourcePos& pos) {
    EndParagraph();
    size_t level = 0;
    while (level < line.size() && line[level] == '#') ++level;
    if (level > 2 || level >= line.size() || line[level] != ' ')
      throw TSourceError(pos, "a heading is \"# Title\" (chapter) or \"## Title\" (section)");
    std::string text = line.substr(level + 1);
    TBlock b;
    b.What = TBlock::Kind::Heading;
    b.Level = static_cast<int>(level);
    b.Pos = pos;
    b.Anchors = TakeAnchors(text, pos);
    TJoined j;
    j.Append(Trim(text), pos.Line);
    b.Spans = TInlineParser(j, File).Parse();
    for (const TSpan& s : b.Spans)
      if (s.What != TSpan::Kind::Text && s.What != TSpan::Kind::Space)
        throw TSourceError(pos, "a heading holds text only (its anchor goes at its end: {#name})");
      else if (!s.Link.empty())
        throw TSourceError(pos, "a heading cannot be a link");
    if (b.Spans.empty()) throw TSourceError(pos, "the heading has no text");
    Doc.Blocks.push_back(std::move(b));
  }

  bool BlockCommand(const std::string& line, const TSourcePos& pos) {
    std::istringstream in(line);
    std::string command, arg, extra;
    in >> command >> arg >> extra;
    if (command == "\\fill") return false;  // an inline command opening a paragraph line
    EndParagraph();
    if (!extra.empty()) throw TSourceError(pos, command + ": too many arguments");
    if (command == "\\pagebreak") {
      if (!arg.empty()) throw TSourceError(pos, "\\pagebreak takes no argument");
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
      else throw TSourceError(pos, "\\align takes left, right, center or justify");
    } else if (command == "\\space") {
      TBlock b;
      b.What = TBlock::Kind::Space;
      b.Pos = pos;
      b.Pixels = ParseInt(arg, pos, "\\space", 1, 16384);
      Doc.Blocks.push_back(b);
    } else {
      throw TSourceError(pos, "unknown command " + command +
                                  " (a line may hold \\pagebreak, \\align or \\space)");
    }
    return true;
  }

  void Picture(const std::string& line, const TSourcePos& pos) {
    EndParagraph();
    std::string rest = line;
    TBlock b;
    b.What = TBlock::Kind::Picture;
    b.Align = Align;
    b.Pos = pos;
    b.Anchors = TakeAnchors(rest, pos);
    std::string file, link;
    MatchPicture(rest, file, link);
    b.Picture = ParseFile(file, pos, "picture", Doc.Folder);
    if (link.find(' ') != std::string::npos)
      throw TSourceError(pos, "the link's target \"" + link + "\" holds a space");
    b.Link = ToCp1252(link, pos);
    Doc.Blocks.push_back(std::move(b));
  }

  TDocument& Doc;
  std::string File;
  TAlign Align = TAlign::Justify;
  TJoined Para;
  TSourcePos ParaAt;
};

}  // namespace

TDocument ParseSource(const std::string& text, const std::string& file, const std::string& folder) {
  TDocument doc;
  doc.Folder = folder.empty() ? "." : folder;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  bool inHeader = true;
  TBodyParser body(doc, file);
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (number == 1 && StartsWith(line, "\xEF\xBB\xBF")) line.erase(0, 3);
    const TSourcePos pos{file, number};
    if (!inHeader) {
      body.Line(line, number);
      continue;
    }
    const std::string t = Trim(line);
    if (t == "---") {
      inHeader = false;
      continue;
    }
    if (t.empty() || StartsWith(t, "//")) continue;
    const size_t colon = t.find(':');
    if (colon == std::string::npos)
      throw TSourceError(pos, "the header holds \"key: value\" lines and ends with a line \"---\"");
    const std::string key = Lower(Trim(t.substr(0, colon)));
    const auto found = HeaderKeys().find(key);
    if (found == HeaderKeys().end()) throw TSourceError(pos, "unknown header key \"" + key + "\"");
    found->second(doc.Settings, t.substr(colon + 1), pos, doc.Folder);
  }
  if (inHeader)
    throw TSourceError({file, number}, "the header is not ended by a line \"---\"");
  body.EndParagraph();
  return doc;
}

TDocument ParseSourceFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw TSourceError({path, 0}, "cannot read the source");
  std::ostringstream text;
  text << in.rdbuf();
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  return ParseSource(text.str(), path, folder.empty() ? "." : folder.string());
}
