#include "tools/make/heading_anchors.h"

#include <map>
#include <set>

#include "tools/make/source_text.h"

namespace {

// Code page 1252's letters above ASCII and their lower-case forms.
bool Cp1252Letter(unsigned char c) {
  return c == 0x8A || c == 0x8C || c == 0x8E || c == 0x9A || c == 0x9C || c == 0x9E || c == 0x9F ||
         c == 0xAA || c == 0xB5 || c == 0xBA || (c >= 0xC0 && c != 0xD7 && c != 0xF7);
}

unsigned char LowerCp1252(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
  if (c == 0x8A || c == 0x8C || c == 0x8E) return static_cast<unsigned char>(c + 0x10);
  if (c == 0x9F) return 0xFF;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 0x20);
  return c;
}

std::string HeadingText(const TBlock& b) {
  std::string text;
  for (const TSpan& s : b.Spans) text += s.What == TSpan::Kind::Space ? std::string(" ") : s.Text;
  return text;
}

}  // namespace

std::string HeadingSlug(const std::string& text) {
  std::string slug;
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == ' ')
      slug += '-';
    else if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
             c == '-' || c == '_' || Cp1252Letter(c))
      slug += static_cast<char>(LowerCp1252(c));
  }
  return slug;
}

void AddHeadingAnchors(TDocument& doc) {
  std::set<std::string> defined, wanted;
  for (const TBlock& b : doc.Blocks) {
    defined.insert(b.Anchors.begin(), b.Anchors.end());
    if (!b.Link.empty() && b.Link[0] == '#') wanted.insert(b.Link.substr(1));
    ForEachSpan(b, [&](const TSpan& s) {
      if (s.What == TSpan::Kind::Anchor) defined.insert(s.Text);
      if (s.What == TSpan::Kind::PageRef) wanted.insert(s.Text);
      if (!s.Link.empty() && s.Link[0] == '#') wanted.insert(s.Link.substr(1));
    });
  }
  std::map<std::string, int> seen;  // slugs given so far, and how often
  for (TBlock& b : doc.Blocks) {
    if (b.What != TBlock::Kind::Heading) continue;
    const std::string base = HeadingSlug(HeadingText(b));
    int& n = seen[base];
    const std::string slug = n == 0 ? base : base + "-" + std::to_string(n);
    ++n;
    if (!slug.empty() && wanted.count(slug) && defined.insert(slug).second)
      b.Anchors.push_back(slug);
  }
  if (!doc.Markdown) return;
  const auto followable = [&](const std::string& link) {
    return link.empty() || link[0] != '#' || defined.count(link.substr(1));
  };
  for (TBlock& b : doc.Blocks) {
    if (!followable(b.Link)) {
      AddWarning(doc, b.Pos,
                 "the link " + Quoted(b.Link) +
                     " leads to no anchor of the book; the picture is set without it");
      b.Link.clear();
    }
    ForEachSpan(b, [&](TSpan& s) {
      if (followable(s.Link)) return;
      AddWarning(doc, s.Pos,
                 "the link " + Quoted(s.Link) +
                     " leads to no anchor of the book; its text is set without it");
      s.Link.clear();
    });
  }
}
