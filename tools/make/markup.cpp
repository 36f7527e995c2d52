#include "tools/make/markup.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "tools/common/cp1252.h"
#include "tools/make/front_matter.h"
#include "tools/make/heading_anchors.h"
#include "tools/make/source_text.h"

TSourceError::TSourceError(const TSourcePos& pos, const std::string& message)
    : std::runtime_error(pos.File.Name() + ":" + std::to_string(pos.Line) + ": " + message),
      Pos(pos),
      Message(message) {}

// Text of nothing but white space gives an empty string, as a runs up to b. The casts to unsigned
// char are needed because isspace is undefined for negative values, which bytes above 127 can be.
std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

// compare stops at the end of s, so text shorter than the prefix is simply unequal and needs no
// length test.
bool StartsWith(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string BodyText(const std::string& utf8, const TSourcePos& pos) {
  for (size_t at = 0; at < utf8.size();) {
    std::uint32_t cp = 0;
    if (!DecodeUtf8(utf8, at, cp))
      throw TSourceError(pos, "the text holds a broken UTF-8 sequence");
  }
  return utf8;
}

std::string LinkTarget(const std::string& utf8, const TSourcePos& pos) {
  const std::string valid = BodyText(utf8, pos);
  std::string out;
  out.reserve(valid.size());
  static const char* hex = "0123456789ABCDEF";
  for (const char c : valid) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out.push_back(c);
      continue;
    }
    out.push_back('%');
    out.push_back(hex[b >> 4]);
    out.push_back(hex[b & 15]);
  }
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
    throw TSourceError(
        pos, key + ": " + v + " is outside " + std::to_string(lo) + ".." + std::to_string(hi));
  return static_cast<int>(n);
}

std::uint32_t ParseColour(const std::string& value, const TSourcePos& pos, const std::string& key) {
  // The length is tested first, so v[0] is read only from a seven-character text, and the digit
  // loop does not run once ok is false. "#FF8000" gives 0xFF8000, with red in the high byte.
  const std::string v = Trim(value);
  bool ok = v.size() == 7 && v[0] == '#';
  for (size_t i = 1; ok && i < v.size(); ++i) ok = std::isxdigit(static_cast<unsigned char>(v[i]));
  if (!ok) throw TSourceError(pos, key + ": \"" + v + "\" is not a colour of the form #RRGGBB");
  return static_cast<std::uint32_t>(std::stoul(v.substr(1), nullptr, 16));
}

bool ParseYesNo(const std::string& value, const TSourcePos& pos, const std::string& key) {
  // Case is ignored for the comparison, but the error quotes the value as the source wrote it.
  const std::string v = Lower(Trim(value));
  if (v == "yes" || v == "on" || v == "true") return true;
  if (v == "no" || v == "off" || v == "false") return false;
  throw TSourceError(pos, key + ": \"" + Trim(value) + "\" is not yes or no");
}

namespace {

// A file name as a message shows it: control bytes as \xHH, so that none
// reaches the terminal.
std::string ShownName(const std::string& name) {
  static const char HexDigits[] = "0123456789ABCDEF";
  std::string shown;
  shown.reserve(name.size());
  for (const char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b != 0x7F) {
      shown.push_back(c);
    } else {
      const char escaped[4] = {'\\', 'x', HexDigits[b >> 4], HexDigits[b & 15]};
      shown.append(escaped, 4);
    }
  }
  return shown;
}

}  // namespace

std::string ParseFile(const std::string& value, const TSourcePos& pos, const std::string& key,
                      const std::string& folder) {
  const std::string v = Trim(value);
  if (v.empty()) throw TSourceError(pos, key + ": no file given");
  const std::filesystem::path p = std::filesystem::path(folder) / v;
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(p, ec);
  if (!std::filesystem::exists(status))
    throw TSourceError(pos, key + ": there is no file " + ShownName(p.string()));
  // A pipe or a device would be read for ever (or block), a folder not at all.
  if (!std::filesystem::is_regular_file(status))
    throw TSourceError(pos, key + ": " + ShownName(p.string()) +
                                " is not a plain file (a folder, a device or a pipe)");
  return p.string();
}

namespace {

// The reader shows these texts with its own fonts, in code page 1252.
std::string ParseText(const std::string& value, const TSourcePos& pos, const std::string& key) {
  std::string v, bad;
  if (!Utf8ToCp1252(Trim(value), v, bad))
    throw TSourceError(
        pos, key + ": the text holds " + bad +
                 ", which the reader cannot show (the book's header texts are in code page 1252)");
  if (v.size() > 255)
    throw TSourceError(pos, key + ": " + std::to_string(v.size()) +
                                " characters; the book header holds at most 255");
  return v;
}

using TSetter = std::function<void(TBookSettings&, const std::string&, const TSourcePos&,
                                   const std::string& folder)>;

const std::map<std::string, TSetter>& HeaderKeys() {
  static const std::map<std::string, TSetter> keys = {
      {"title",
       [](TBookSettings& s, const std::string& v, const TSourcePos& p, const std::string&) {
         s.Title = ParseText(v, p, "title");
         s.TitlePos = p;
       }},
      {"author", [](TBookSettings& s, const std::string& v, const TSourcePos& p,
                    const std::string&) { s.Author = ParseText(v, p, "author"); }},
      {"publisher", [](TBookSettings& s, const std::string& v, const TSourcePos& p,
                       const std::string&) { s.Publisher = ParseText(v, p, "publisher"); }},
      {"edition",
       [](TBookSettings& s, const std::string& v, const TSourcePos& p, const std::string&) {
         s.Edition = ParseText(v, p, "edition");
         s.EditionPos = p;
       }},
      {"width",
       [](TBookSettings& s, const std::string& v, const TSourcePos& p, const std::string&) {
         s.Width = ParseInt(v, p, "width", 1, 16384);
         s.GeometryPos = p;
       }},
      {"height",
       [](TBookSettings& s, const std::string& v, const TSourcePos& p, const std::string&) {
         s.Height = ParseInt(v, p, "height", 1, 16384);
         s.GeometryPos = p;
       }},
      {"margins",
       [](TBookSettings& s, const std::string& v, const TSourcePos& p, const std::string&) {
         std::istringstream in(v);
         std::string part;
         std::vector<std::string> parts;
         while (in >> part) parts.push_back(part);
         if (parts.size() != 4)
           throw TSourceError(p, "margins: give four numbers: left, top, right and bottom");
         for (int i = 0; i < 4; ++i)
           s.Margins[static_cast<size_t>(i)] =
               ParseInt(parts[static_cast<size_t>(i)], p, "margins", 0, 16384);
         s.GeometryPos = p;
       }},
      {"first-pair-page",
       [](TBookSettings& s, const std::string& v, const TSourcePos& p, const std::string&) {
         s.FirstPairPage = ParseInt(v, p, "first-pair-page", 0, 1000000);
       }},
      {"background",
       [](TBookSettings& s, const std::string& v, const TSourcePos& p, const std::string& f) {
         s.Background = ParseFile(v, p, "background", f);
         s.BackgroundPos = p;
       }},
      {"transparent",
       [](TBookSettings& s, const std::string& v, const TSourcePos& p, const std::string&) {
         s.TransparentColor = ParseColour(v, p, "transparent");
       }},
      {"transparency",
       [](TBookSettings& s, const std::string& v, const TSourcePos& p, const std::string&) {
         s.Transparency = static_cast<std::uint8_t>(ParseInt(v, p, "transparency", 0, 255));
       }},
      {"spine",
       [](TBookSettings& s, const std::string& v, const TSourcePos& p, const std::string&) {
         const std::string t = Lower(Trim(v));
         if (t == "no" || t == "off") {
           s.Spine = false;
         } else {
           s.Spine = true;
           s.SpineColor = ParseColour(v, p, "spine");
         }
       }},
      {"print", [](TBookSettings& s, const std::string& v, const TSourcePos& p,
                   const std::string&) { s.Print = ParseYesNo(v, p, "print"); }},
      {"about", [](TBookSettings& s, const std::string& v, const TSourcePos& p,
                   const std::string&) { s.About = ParseYesNo(v, p, "about"); }},
      {"cover",
       [](TBookSettings& s, const std::string& v, const TSourcePos& p, const std::string& f) {
         s.Cover = ParseFile(v, p, "cover", f);
         s.CoverPos = p;
       }},
      {"font",
       [](TBookSettings& s, const std::string& v, const TSourcePos& p, const std::string&) {
         s.Font = ParseText(v, p, "font");
         if (s.Font.empty() || s.Font.size() > 31)
           throw TSourceError(p, "font: give a family name of 1 to 31 characters");
       }},
      {"font-size", [](TBookSettings& s, const std::string& v, const TSourcePos& p,
                       const std::string&) { s.FontSize = ParseInt(v, p, "font-size", 4, 72); }},
      {"heading-font",
       [](TBookSettings& s, const std::string& v, const TSourcePos& p, const std::string&) {
         s.HeadingFont = ParseText(v, p, "heading-font");
         if (s.HeadingFont.empty() || s.HeadingFont.size() > 31)
           throw TSourceError(p, "heading-font: give a family name of 1 to 31 characters");
       }},
      {"code-font",
       [](TBookSettings& s, const std::string& v, const TSourcePos& p, const std::string&) {
         s.CodeFont = ParseText(v, p, "code-font");
         if (s.CodeFont.empty() || s.CodeFont.size() > 31)
           throw TSourceError(p, "code-font: give a family name of 1 to 31 characters");
       }},
      {"heading-size",
       [](TBookSettings& s, const std::string& v, const TSourcePos& p, const std::string&) {
         s.HeadingSize = ParseInt(v, p, "heading-size", 4, 96);
       }},
      {"number-size",
       [](TBookSettings& s, const std::string& v, const TSourcePos& p, const std::string&) {
         s.NumberSize = ParseInt(v, p, "number-size", 4, 72);
       }},
      {"text-color", [](TBookSettings& s, const std::string& v, const TSourcePos& p,
                        const std::string&) { s.TextColor = ParseColour(v, p, "text-color"); }},
      {"link-color", [](TBookSettings& s, const std::string& v, const TSourcePos& p,
                        const std::string&) { s.LinkColor = ParseColour(v, p, "link-color"); }},
      {"heading-color",
       [](TBookSettings& s, const std::string& v, const TSourcePos& p, const std::string&) {
         s.HeadingColor = ParseColour(v, p, "heading-color");
       }},
      {"leading", [](TBookSettings& s, const std::string& v, const TSourcePos& p,
                     const std::string&) { s.Leading = ParseInt(v, p, "leading", 0, 100); }},
      {"paragraph-space",
       [](TBookSettings& s, const std::string& v, const TSourcePos& p, const std::string&) {
         s.ParagraphSpace = ParseInt(v, p, "paragraph-space", 0, 200);
       }},
      {"indent", [](TBookSettings& s, const std::string& v, const TSourcePos& p,
                    const std::string&) { s.Indent = ParseInt(v, p, "indent", 0, 200); }},
      {"language",
       [](TBookSettings& s, const std::string& v, const TSourcePos& p, const std::string&) {
         const std::string t = Trim(v);
         bool ok = !t.empty() && t.size() <= 35 && std::isalpha(static_cast<unsigned char>(t[0]));
         for (char c : t)
           ok = ok && (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_');
         if (!ok)
           throw TSourceError(p, "language: \"" + t + "\" is not a language tag such as en-US");
         s.Language = t;
         s.LanguagePos = p;
       }},
      {"hyphenate", [](TBookSettings& s, const std::string& v, const TSourcePos& p,
                       const std::string&) { s.Hyphenate = ParseYesNo(v, p, "hyphenate"); }},
      {"direction",
       [](TBookSettings& s, const std::string& v, const TSourcePos& p, const std::string&) {
         const std::string d = Lower(Trim(v));
         if (d != "auto" && d != "ltr" && d != "rtl")
           throw TSourceError(p, "direction: \"" + Trim(v) + "\" is not auto, ltr or rtl");
         s.Direction = d == "rtl"   ? TDirection::Rtl
                       : d == "ltr" ? TDirection::Ltr
                                    : TDirection::Auto;
       }},
  };
  return keys;
}

}  // namespace

bool SetHeaderKey(TBookSettings& settings, const std::string& key, const std::string& value,
                  const TSourcePos& pos, const std::string& folder) {
  const auto found = HeaderKeys().find(key);
  if (found == HeaderKeys().end()) return false;
  found->second(settings, value, pos, folder);
  return true;
}

std::string Quoted(const std::string& text) {
  constexpr size_t Shown = 200;
  return "\"" + text.substr(0, Shown) + (text.size() > Shown ? "...\"" : "\"");
}

bool IsHeaderKey(const std::string& key) { return HeaderKeys().count(key) != 0; }

void AddWarning(TDocument& doc, const TSourcePos& pos, const std::string& message) {
  std::string line = pos.File.Name() + ":" + std::to_string(pos.Line) + ": warning: " + message;
  if (doc.WarningsGiven.insert(line).second) doc.Warnings.push_back(std::move(line));
}

namespace {

// "key:" at the start of a line, as a header line starts.
bool KeyShaped(const std::string& t) {
  size_t i = 0;
  if (t.empty() || !std::isalpha(static_cast<unsigned char>(t[0]))) return false;
  while (i < t.size() &&
         (std::isalnum(static_cast<unsigned char>(t[i])) || t[i] == '-' || t[i] == '_'))
    ++i;
  while (i < t.size() && t[i] == ' ') ++i;
  return i < t.size() && t[i] == ':';
}

// Whether the source starts with a book header: its first line is a key the
// header knows, or every line before the first "---" is a "key: value" line
// (a header with a misspelt key, which must be an error, not body text).
bool HasBookHeader(const std::vector<std::string>& lines) {
  bool any = false;
  for (const std::string& line : lines) {
    const std::string t = Trim(line);
    if (t == "---") return true;
    if (t.empty() || StartsWith(t, "//")) continue;
    if (!KeyShaped(t)) return false;
    if (!any && HeaderKeys().count(Lower(Trim(t.substr(0, t.find(':')))))) return true;
    any = true;
  }
  return false;
}

// Reads the book header; returns the index of the body's first line.
size_t ReadBookHeader(TDocument& doc, const std::vector<std::string>& lines,
                      const std::string& file) {
  for (size_t i = 0; i < lines.size(); ++i) {
    const TSourcePos pos{file, static_cast<int>(i + 1)};
    const std::string t = Trim(lines[i]);
    if (t == "---") return i + 1;
    if (t.empty() || StartsWith(t, "//")) continue;
    const size_t colon = t.find(':');
    if (colon == std::string::npos)
      throw TSourceError(pos, "the header holds \"key: value\" lines and ends with a line \"---\"");
    const std::string key = Lower(Trim(t.substr(0, colon)));
    if (!SetHeaderKey(doc.Settings, key, t.substr(colon + 1), pos, doc.Folder))
      throw TSourceError(pos, "unknown header key \"" + key + "\"");
  }
  throw TSourceError({file, static_cast<int>(lines.size())},
                     "the header is not ended by a line \"---\"");
}

bool MarkdownName(const std::string& file) {
  const std::string ext = Lower(std::filesystem::path(file).extension().string());
  return ext == ".md" || ext == ".markdown";
}

// A book without a title of its own takes its first heading's words, else
// the file's name.
void DefaultTitle(TDocument& doc, const std::string& file) {
  if (doc.Settings.TitlePos.Line != 0) return;
  std::string title;
  for (const TBlock& b : doc.Blocks) {
    if (b.What != TBlock::Kind::Heading) continue;
    for (const TSpan& s : b.Spans)
      title += s.What == TSpan::Kind::Space ? std::string(" ") : s.Text;
    break;
  }
  // The body is UTF-8, the header's title code page 1252: a heading or file
  // name the code page cannot hold leaves the default title.
  std::string cp1252, bad;
  if (title.empty() || !Utf8ToCp1252(title, cp1252, bad))
    if (!Utf8ToCp1252(std::filesystem::path(file).stem().string(), cp1252, bad)) cp1252.clear();
  if (!cp1252.empty()) doc.Settings.Title = cp1252.substr(0, 255);
}

}  // namespace

TDocument ParseSource(const std::string& text, const std::string& file, const std::string& folder) {
  TDocument doc;
  doc.Folder = folder.empty() ? "." : folder;
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (lines.empty() && StartsWith(line, "\xEF\xBB\xBF")) line.erase(0, 3);
    // Not text anywhere: in the header it would be stored (or cut a file
    // name short), in the body the Markdown reader would make it U+FFFD.
    if (line.find('\0') != std::string::npos)
      throw TSourceError({file, static_cast<int>(lines.size() + 1)},
                         "the line holds a NUL byte, which is not text");
    lines.push_back(std::move(line));
  }
  size_t start = 0;
  if (HasFrontMatter(lines)) {
    start = ReadFrontMatter(doc, lines, file);
    doc.Markdown = true;
  } else if (HasBookHeader(lines)) {
    start = ReadBookHeader(doc, lines, file);
    doc.Markdown = MarkdownName(file);
  } else {
    doc.Markdown = true;
  }
  std::vector<int> numbers;
  numbers.reserve(lines.size() - start);
  for (size_t i = start; i < lines.size(); ++i) numbers.push_back(static_cast<int>(i + 1));
  lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(start));
  ParseBody(doc, lines, numbers, file);
  AddHeadingAnchors(doc);
  if (doc.Markdown) DefaultTitle(doc, file);
  return doc;
}

TDocument ParseSourceFile(const std::string& path) {
  // Binary mode hands over the bytes unchanged; ParseSource deals with carriage returns itself.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw TSourceError({path, 0}, "cannot read the source");
  std::ostringstream text;
  text << in.rdbuf();
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  // A bare file name has no parent path, so the current folder stands in for it.
  return ParseSource(text.str(), path, folder.empty() ? "." : folder.string());
}
