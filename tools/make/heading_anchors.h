// Headings as Markdown authors link them: every heading answers to the
// name GitHub's slug rule gives its text (lower case; letters, digits, -
// and _ kept, spaces made -, everything else dropped; the second heading of
// the same name gets "-1", the third "-2", ...). A heading keeps the
// anchors written on it; the slug is added only where a link or page
// reference asks for it and no anchor of that name is set elsewhere, so
// a book nobody links into is as it was.
//
// In a Markdown document (TDocument::Markdown) a #link to no anchor at all
// is then set as its text with a warning, as other links the book cannot
// follow are.
#pragma once

#include <string>

#include "tools/make/markup.h"

// The slug of a heading's UTF-8 text, percent-encoded as a link's target is
// (tools/make/source_text.h).
std::string HeadingSlug(const std::string& text);

void AddHeadingAnchors(TDocument& doc);
