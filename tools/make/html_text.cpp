#include "tools/make/html_text.h"

#include <algorithm>
#include <cctype>

namespace {

std::string LowerAscii(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The name after '<' (and a '/', '!' or '?'), in lower case but for
// declarations.
std::string TagName(const std::string& html, size_t at) {
  size_t i = at + 1;
  if (i < html.size() && (html[i] == '/' || html[i] == '!' || html[i] == '?')) ++i;
  while (i < html.size() && (std::isalnum(static_cast<unsigned char>(html[i])) || html[i] == '-'))
    ++i;
  const std::string name = html.substr(at + 1, i - at - 1);
  return !name.empty() && name[0] == '!' ? name : LowerAscii(name);
}

const std::pair<const char*, const char*> Entities[] = {
    {"&amp;", "&"},  {"&lt;", "<"},  {"&gt;", ">"},  {"&quot;", "\""},
    {"&apos;", "'"}, {"&#39;", "'"}, {"&nbsp;", " "}};

}  // namespace

THtmlPiece ClassifyHtml(const std::string& html, std::string& name) {
  if (html.compare(0, 4, "<!--") == 0) return THtmlPiece::Comment;
  name = TagName(html, 0);
  return name == "br" || name == "/br" ? THtmlPiece::LineBreak : THtmlPiece::Tag;
}

std::string HtmlBlockText(const std::string& html, std::vector<std::string>& dropped) {
  std::string out, lower;  // lower: the block in lower case, made when first needed
  for (size_t i = 0; i < html.size();) {
    if (html.compare(i, 4, "<!--") == 0) {
      const size_t end = html.find("-->", i + 4);
      i = end == std::string::npos ? html.size() : end + 3;
      continue;
    }
    if (html[i] == '&') {
      const auto e = std::find_if(std::begin(Entities), std::end(Entities), [&](const auto& e) {
        return html.compare(i, std::char_traits<char>::length(e.first), e.first) == 0;
      });
      if (e != std::end(Entities)) {
        out += e->second;
        i += std::char_traits<char>::length(e->first);
        continue;
      }
    }
    const bool tag = html[i] == '<' && i + 1 < html.size() &&
                     (std::isalpha(static_cast<unsigned char>(html[i + 1])) || html[i + 1] == '/' ||
                      html[i + 1] == '!' || html[i + 1] == '?');
    if (!tag) {
      out += html[i++];
      continue;
    }
    const std::string name = TagName(html, i);
    const size_t close = html.find('>', i);
    i = close == std::string::npos ? html.size() : close + 1;
    if (name == "br" || name == "/br") {
      out += '\n';
      continue;
    }
    // A closing tag is named by its opening one.
    if (!name.empty() && name[0] != '/' &&
        std::find(dropped.begin(), dropped.end(), name) == dropped.end())
      dropped.push_back(name);
    if (name == "script" || name == "style") {
      // Their content up to the closing tag goes too.
      if (lower.empty()) lower = LowerAscii(html);
      const size_t end = lower.find("</" + name, i);
      i = end == std::string::npos ? html.size() : end;
    } else if (name == "p" || name == "/p" || name == "div" || name == "/div" || name == "li" ||
               name == "tr") {
      out += ' ';
    }
  }
  return out;
}
