#include "layout/anchors.h"

int FindAnchor(const TAnchors& anchors, const std::string& name) {
  for (size_t i = 0; i < anchors.size(); ++i)
    if (anchors[i].Name == name) return static_cast<int>(i);
  return -1;
}
