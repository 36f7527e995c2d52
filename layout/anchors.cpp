/*
 * A linear scan in table order; duplicate names resolve to the earliest.
 */
#include "layout/anchors.h"

std::vector<TAnchor> Anchors;

int FindAnchor(const std::string& name) {
  for (size_t i = 0; i < Anchors.size(); ++i)
    if (Anchors[i].Name == name) return static_cast<int>(i);
  return -1;
}
