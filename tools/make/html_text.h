// Raw HTML in Markdown, as far as a book can take it: comments are left
// out, <br> is a line break, <sup> and <sub> inside a paragraph raise or
// lower their text (tools/make/commonmark.cpp), and any other tag is left
// out with its text kept (a warning names it). The text of script and style elements is not
// prose and goes with them.
#pragma once

#include <string>
#include <vector>

enum class THtmlPiece { Comment, LineBreak, Tag };

// What one inline piece of HTML is (cmark hands over one tag, comment,
// declaration or processing instruction at a time); `name` gets the tag's
// name for a warning ("div", "/span", "!DOCTYPE").
THtmlPiece ClassifyHtml(const std::string& html, std::string& name);

// The text of an HTML block: tags and comments taken out, <br> as '\n',
// the common entities decoded. `dropped` gets each tag name left out, once.
std::string HtmlBlockText(const std::string& html, std::vector<std::string>& dropped);
