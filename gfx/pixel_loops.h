// Row loops behind every view operation: each works on one contiguous run of
// pixel words (0x00RRGGBB, blue in the lowest byte). Callers clip first and
// call a loop once per row; the loops themselves check nothing.
#pragma once

#include <cstddef>
#include <cstdint>

// target[0..count) = value.
void FillPixels(std::uint32_t value, std::uint32_t* target, int count);

// target[0..count) = source[0..count). Overlapping runs are allowed.
void CopyPixels(const std::uint32_t* source, std::uint32_t* target, int count);

// CopyPixels on every row of a rectangle of `rows` rows of count words,
// steps as CopyRowsKeyed; the rectangle's rows share no memory with the
// source's. Narrow rows cost little more than their words.
void CopyRows(const std::uint32_t* source, std::ptrdiff_t sourceStep, std::uint32_t* target,
              std::ptrdiff_t targetStep, int count, int rows);

// As CopyPixels, but a source word equal to key (all 32 bits, the spare top
// byte included) leaves its target word alone.
void CopyPixelsKeyed(const std::uint32_t* source, std::uint32_t* target, int count,
                     std::uint32_t key);

// Keyed blend: source words equal to key are skipped; otherwise each of the
// blue, green and red bytes becomes
//   target * t / 256 + source * (256 - t) / 256   (each product truncated)
// and the target's spare top byte keeps its value. t is the weight the
// target keeps: 0 shows the source opaque, 255 all but hides it.
void BlendPixelsKeyed(const std::uint32_t* source, std::uint32_t* target, int count,
                      std::uint32_t key, std::uint8_t t);
// The same blend over a copy of under: target = under, then
// BlendPixelsKeyed(source, target), in one pass. under may be target.
void BlendPixelsKeyedOver(const std::uint32_t* source, const std::uint32_t* under,
                          std::uint32_t* target, int count, std::uint32_t key, std::uint8_t t);

// CopyPixelsKeyed on every row of a rectangle of `rows` rows of count words,
// each row of a run its step (in words, negative for rows kept bottom-up)
// after the one before; one call for the whole rectangle, whose narrow rows
// (a text picture's) then cost little more than their words.
void CopyRowsKeyed(const std::uint32_t* source, std::ptrdiff_t sourceStep, std::uint32_t* target,
                   std::ptrdiff_t targetStep, int count, int rows, std::uint32_t key);

// A keyed copy over a copy of under: target = source where the source word
// differs from key, else under, in one pass. under may be target (that is
// CopyPixelsKeyed).
void CopyPixelsKeyedOver(const std::uint32_t* source, const std::uint32_t* under,
                         std::uint32_t* target, int count, std::uint32_t key);
// CopyPixelsKeyedOver on every row of a rectangle, steps as CopyRowsKeyed.
void CopyRowsKeyedOver(const std::uint32_t* source, std::ptrdiff_t sourceStep,
                       const std::uint32_t* under, std::ptrdiff_t underStep, std::uint32_t* target,
                       std::ptrdiff_t targetStep, int count, int rows, std::uint32_t key);

// BlendPixelsKeyedOver on every row of a rectangle of `rows` rows of count
// words: each row of a run starts its step (in words, negative for rows
// kept bottom-up) after the row before. Rows may be narrow: a rectangle
// whose target shares no memory with its inputs goes through the wide path
// whole, constants made once.
void BlendRowsKeyedOver(const std::uint32_t* source, std::ptrdiff_t sourceStep,
                        const std::uint32_t* under, std::ptrdiff_t underStep, std::uint32_t* target,
                        std::ptrdiff_t targetStep, int count, int rows, std::uint32_t key,
                        std::uint8_t t);

// Reverses the order of count words in place (floor(count / 2) swaps).
void MirrorRow(std::uint32_t* row, int count);
