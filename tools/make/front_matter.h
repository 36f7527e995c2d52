// Front matter as Markdown authors write it for their document converters
// and site generators: a first line "---", lines of YAML's simplest form
// (`key: value`, a value quoted or plain, a list of `- item` lines under a
// key), and a closing line "---" or "...". The keys of the book header are
// read with their own rules; `lang` is `language`, a list of authors is
// joined with commas, `date` is the edition when none is given. Any other
// key is a warning; a line that is none of these, or a block left open, is
// an error.
#pragma once

#include <string>
#include <vector>

#include "tools/make/markup.h"

// Whether lines start with front matter: "---", then a "key:" line.
bool HasFrontMatter(const std::vector<std::string>& lines);

// Reads the front matter into doc.Settings (warnings into doc.Warnings);
// returns the index of the first body line. Throws TSourceError.
size_t ReadFrontMatter(TDocument& doc, const std::vector<std::string>& lines,
                       const std::string& file);
