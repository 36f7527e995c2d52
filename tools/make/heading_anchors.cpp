#include "tools/make/heading_anchors.h"

#include <cstdint>
#include <map>
#include <set>

#include "tools/common/cp1252.h"
#include "tools/make/source_text.h"

namespace {

// Whether a character above ASCII is kept in a slug: letters, digits and
// marks are; Latin-1's signs, the punctuation and symbol blocks and the
// CJK and full-width punctuation are not (GitHub keeps letters, marks and
// numbers of every script).
bool SlugCharacter(std::uint32_t cp) {
  if (cp < 0xC0) return cp == 0xAA || cp == 0xB5 || cp == 0xBA;
  if (cp == 0xD7 || cp == 0xF7) return false;
  if (cp >= 0x2000 && cp <= 0x2BFF) return false;  // punctuation, symbols, arrows, shapes
  if (cp >= 0x3000 && cp <= 0x303F) return false;  // CJK punctuation
  if (cp >= 0xFE30 && cp <= 0xFE4F) return false;  // CJK compatibility forms
  if ((cp >= 0xFF01 && cp <= 0xFF0F) || (cp >= 0xFF1A && cp <= 0xFF20) ||
      (cp >= 0xFF3B && cp <= 0xFF40) || (cp >= 0xFF5B && cp <= 0xFF65))
    return false;  // full-width punctuation
  return cp < 0xD800 || cp > 0xDFFF;
}

// The lower-case form of the capitals of Latin-1, Latin Extended-A, Greek
// and Cyrillic; other characters as they are.
std::uint32_t LowerLetter(std::uint32_t cp) {
  if (cp >= 'A' && cp <= 'Z') return cp + 32;
  if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) return cp + 0x20;
  if (cp == 0x178) return 0xFF;
  if (cp >= 0x100 && cp <= 0x17F && cp != 0x130 && cp != 0x138 && cp != 0x149) {
    const bool oddCapitals = (cp >= 0x139 && cp <= 0x148) || cp >= 0x179;
    if ((cp % 2 == 1) == oddCapitals && cp != 0x17F) return cp + 1;
    return cp;
  }
  if (cp >= 0x391 && cp <= 0x3AB && cp != 0x3A2) return cp + 0x20;
  if (cp >= 0x410 && cp <= 0x42F) return cp + 0x20;
  if (cp >= 0x400 && cp <= 0x40F) return cp + 0x50;
  return cp;
}

std::string HeadingText(const TBlock& b) {
  std::string text;
  for (const TSpan& s : b.Spans) text += s.What == TSpan::Kind::Space ? std::string(" ") : s.Text;
  return text;
}

}  // namespace

std::string HeadingSlug(const std::string& text) {
  std::string slug;
  for (size_t i = 0; i < text.size();) {
    std::uint32_t cp = 0;
    if (!DecodeUtf8(text, i, cp)) {
      ++i;  // the compiler's text is valid UTF-8; a stray byte is dropped
      continue;
    }
    if (cp == ' ')
      slug += '-';
    else if ((cp >= '0' && cp <= '9') || (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') ||
             cp == '-' || cp == '_' || (cp >= 0x80 && SlugCharacter(cp)))
      AppendUtf8(LowerLetter(cp), slug);
  }
  // As a link's target to it is written: its bytes above ASCII percent-encoded.
  return LinkTarget(slug, TSourcePos{});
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
