#include "tools/make/front_matter.h"

#include <cctype>

#include "tools/make/source_text.h"

namespace {

bool Closing(const std::string& line) {
  const std::string t = Trim(line);
  return t == "---" || t == "...";
}

bool Indented(const std::string& line) {
  return !line.empty() && (line[0] == ' ' || line[0] == '\t');
}

// The key of a "key: value" line (letters, digits, -, _), or empty.
std::string KeyOf(const std::string& line, size_t& valueAt) {
  size_t i = 0;
  while (i < line.size() &&
         (std::isalnum(static_cast<unsigned char>(line[i])) || line[i] == '-' || line[i] == '_'))
    ++i;
  if (i == 0 || i >= line.size() || line[i] != ':' ||
      (i + 1 < line.size() && line[i + 1] != ' ' && line[i + 1] != '\t'))
    return "";
  valueAt = i + 1;
  return Lower(line.substr(0, i));
}

// A scalar as YAML writes it: "double quoted" (with \" \\ \n), 'single
// quoted' (with ''), or plain (a " #" starts a comment).
std::string Scalar(const std::string& raw, const TSourcePos& pos) {
  const std::string v = Trim(raw);
  if (v.empty()) return v;
  const char q = v[0];
  if (q != '"' && q != '\'') {
    const size_t hash = v.find(" #");
    return Trim(v.substr(0, hash));
  }
  std::string out;
  for (size_t i = 1; i < v.size(); ++i) {
    const char c = v[i];
    if (c == q && q == '\'' && i + 1 < v.size() && v[i + 1] == '\'') {
      out += '\'';
      ++i;
    } else if (c == q) {
      const std::string rest = Trim(v.substr(i + 1));
      if (!rest.empty() && rest[0] != '#') break;
      return out;
    } else if (c == '\\' && q == '"' && i + 1 < v.size()) {
      const char e = v[++i];
      out += e == 'n' ? ' ' : e == 't' ? ' ' : e;
    } else {
      out += c;
    }
  }
  throw TSourceError(pos, "front matter: the quoted value " + v + " is not closed on its line");
}

struct TEntry {
  std::string Key, Value;
  TSourcePos Pos;
  bool Nested = false;  // indented lines other than a list's items: a map
};

void Apply(TDocument& doc, TEntry e) {
  if (e.Key == "lang") e.Key = "language";
  if (e.Key == "date") {
    if (doc.Settings.EditionPos.Line == 0 && !e.Value.empty())
      SetHeaderKey(doc.Settings, "edition", e.Value, e.Pos, doc.Folder);
    return;
  }
  if (!IsHeaderKey(e.Key)) {
    AddWarning(doc, e.Pos,
               "front matter: the key \"" + e.Key + "\" means nothing to the book and is left out");
    return;
  }
  if (e.Nested) throw TSourceError(e.Pos, "front matter: " + e.Key + " takes a single value");
  SetHeaderKey(doc.Settings, e.Key, e.Value, e.Pos, doc.Folder);
}

}  // namespace

bool HasFrontMatter(const std::vector<std::string>& lines) {
  size_t at = 0;
  return lines.size() > 1 && Trim(lines[0]) == "---" && !KeyOf(lines[1], at).empty();
}

size_t ReadFrontMatter(TDocument& doc, const std::vector<std::string>& lines,
                       const std::string& file) {
  bool closed = false;
  for (size_t i = 1; i < lines.size() && !closed; ++i)
    closed = Closing(lines[i]) && !Indented(lines[i]);
  if (!closed)
    throw TSourceError({file, 1},
                       "front matter: the block that starts here is not closed by a line \"---\"");
  TEntry entry;
  bool list = false;   // the entry's value is a list of "- item" lines
  bool block = false;  // the entry's value is a block of indented lines (| or >)
  for (size_t i = 1; i < lines.size(); ++i) {
    const TSourcePos pos{file, static_cast<int>(i + 1)};
    const std::string& line = lines[i];
    const std::string t = Trim(line);
    if (Closing(line) && !Indented(line)) {
      if (!entry.Key.empty()) Apply(doc, std::move(entry));
      return i + 1;
    }
    if (t.empty() || t[0] == '#') continue;
    if ((Indented(line) || t[0] == '-') && !entry.Key.empty()) {
      // A list item of the entry, or a line of a map under it.
      if (block && Indented(line)) {
        entry.Value += (entry.Value.empty() ? "" : " ") + t;
      } else if (t[0] == '-' && (t.size() == 1 || t[1] == ' ') && (entry.Value.empty() || list)) {
        const std::string item = Scalar(t.substr(1), pos);
        entry.Value += (entry.Value.empty() ? "" : ", ") + item;
        list = true;
      } else {
        entry.Nested = true;
      }
      continue;
    }
    size_t valueAt = 0;
    const std::string key = KeyOf(line, valueAt);
    if (key.empty())
      throw TSourceError(pos, "front matter: \"" + t + "\" is not a \"key: value\" line");
    if (!entry.Key.empty()) Apply(doc, std::move(entry));
    entry = TEntry{key, Scalar(line.substr(valueAt), pos), pos, false};
    list = false;
    const std::string& v = entry.Value;
    block = !v.empty() && (v[0] == '|' || v[0] == '>') && v.size() <= 2;
    if (block) entry.Value.clear();
  }
  return lines.size();  // not reached: a closing line was found
}
