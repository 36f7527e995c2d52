// Small pieces of reading a book source, shared by the header and the body.
#pragma once

#include <string>

#include "tools/make/markup.h"

std::string Trim(const std::string& s);
bool StartsWith(const std::string& s, const std::string& prefix);
std::string Lower(std::string s);
// Running text: UTF-8 kept as it is (the compiler draws it); broken UTF-8
// is an error at pos.
std::string BodyText(const std::string& utf8, const TSourcePos& pos);
// A link's target as written into the book: its characters outside ASCII
// percent-encoded (their UTF-8 bytes), as a URL carries them.
std::string LinkTarget(const std::string& utf8, const TSourcePos& pos);
// A whole number in lo..hi, else an error naming key.
int ParseInt(const std::string& value, const TSourcePos& pos, const std::string& key, long lo,
             long hi);
// A file relative to the source's folder that must exist.
std::string ParseFile(const std::string& value, const TSourcePos& pos, const std::string& key,
                      const std::string& folder);
// Sets a key the book header knows from its value; false for another key.
bool SetHeaderKey(TBookSettings& settings, const std::string& key, const std::string& value,
                  const TSourcePos& pos, const std::string& folder);
bool IsHeaderKey(const std::string& key);
// A text named in a message: in quotes, cut after 200 bytes ("...").
std::string Quoted(const std::string& text);
