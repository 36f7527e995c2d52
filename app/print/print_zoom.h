// The picture a printer receives: the page surface enlarged so that every
// pixel becomes exactly one block of fx x fy printer pixels.
#pragma once

#include <memory>

#include "gfx/image_surface.h"

// A new plain-memory picture of (width * fx) x (height * fy); empty when a
// factor is below 1. The caller checks that the product fits its printer.
std::unique_ptr<TXif> EnlargeByBlocks(const TXif& source, int fx, int fy);
