// The row loops. On x86-64 the keyed copy and the blend run eight words at a
// time in AVX2 registers where the processor has them (asked once), else four
// at a time in SSE2 registers (part of every x86-64 processor), with the key
// test as a mask instead of a branch; the last few words of a row, and every
// word on other processors, go through the scalar form of the same arithmetic.
// Both read a block of words before writing it, front to back, so a target
// run that overlaps its source still gets a defined result.
#include "gfx/pixel_loops.h"

#include <algorithm>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define QL_HAVE_AVX2_PATH 1
#endif

namespace {

inline std::uint32_t KeyedWord(std::uint32_t s, std::uint32_t d, std::uint32_t key) {
  return s == key ? d : s;
}

// Each colour byte: d * t / 256 + s * (256 - t) / 256, each product truncated
// on its own (so the sum never exceeds 255 and never carries); spare byte of d.
inline std::uint32_t BlendWord(std::uint32_t s, std::uint32_t d, std::uint32_t key,
                               std::uint32_t kt, std::uint32_t ks) {
  if (s == key) return d;
  std::uint32_t r = d & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8)
    r |= ((((d >> shift) & 0xFFu) * kt >> 8) + (((s >> shift) & 0xFFu) * ks >> 8)) << shift;
  return r;
}

#if defined(__SSE2__)
inline __m128i Load(const std::uint32_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void Store(std::uint32_t* p, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}
// Lanes of mask all ones: take a; else b.
inline __m128i Select(__m128i mask, __m128i a, __m128i b) {
  return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}
#endif

// The words a rectangle's rows cover, first to last.
struct WordSpan {
  std::uintptr_t from, to;
};
WordSpan SpanOf(const std::uint32_t* first, std::ptrdiff_t step, int count, int rows) {
  const auto a = reinterpret_cast<std::uintptr_t>(first);
  const auto b = reinterpret_cast<std::uintptr_t>(first + step * (rows - 1));
  return {std::min(a, b), std::max(a, b) + static_cast<std::uintptr_t>(count) * 4};
}
bool Apart(const WordSpan& a, const WordSpan& b) { return a.to <= b.from || b.to <= a.from; }

// Whether count words at a and at b share no memory.
inline bool Apart(const std::uint32_t* a, const std::uint32_t* b, int count) {
  return Apart(SpanOf(a, 0, count, 1), SpanOf(b, 0, count, 1));
}

#if defined(QL_HAVE_AVX2_PATH)
bool DetectAvx2() {
  __builtin_cpu_init();  // may run before the runtime's own start-up code
  return __builtin_cpu_supports("avx2");
}
// Read before its initialisation (another module's start-up code) it is
// false, which only means the SSE2 path: the results are the same.
const bool Avx2 = DetectAvx2();

// Both return how many words they did (a multiple of 8); the caller finishes.
__attribute__((target("avx2"))) int KeyedAvx2(const std::uint32_t* source, std::uint32_t* target,
                                              int count, std::uint32_t key) {
  const __m256i k = _mm256_set1_epi32(static_cast<int>(key));
  int i = 0;
  // Two registers per step: a keyed copy is load-bound, and the second pair
  // of loads overlaps the first.
  for (; i + 16 <= count; i += 16) {
    const __m256i s0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i));
    const __m256i s1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i + 8));
    // Sixteen key words leave the target as it is.
    if (_mm256_movemask_epi8(
            _mm256_and_si256(_mm256_cmpeq_epi32(s0, k), _mm256_cmpeq_epi32(s1, k))) == -1)
      continue;
    const __m256i d0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(target + i));
    const __m256i d1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(target + i + 8));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + i),
                        _mm256_blendv_epi8(s0, d0, _mm256_cmpeq_epi32(s0, k)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + i + 8),
                        _mm256_blendv_epi8(s1, d1, _mm256_cmpeq_epi32(s1, k)));
  }
  for (; i + 8 <= count; i += 8) {
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i));
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(target + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + i),
                        _mm256_blendv_epi8(s, d, _mm256_cmpeq_epi32(s, k)));
  }
  return i;
}

__attribute__((target("avx2"), always_inline)) inline void KeyedFour(const std::uint32_t* from,
                                                                     std::uint32_t* to, __m128i k) {
  const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
  const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_blendv_epi8(s, d, _mm_cmpeq_epi32(s, k)));
}

// Every row of a rectangle at least four words wide whose target shares no
// memory with its source. A keyed copy done twice over a word gives what it
// gave once, so each row ends with its last eight (or, narrower than eight,
// four) words done again instead of a narrower path.
__attribute__((target("avx2"))) void KeyedRowsAvx2(const std::uint32_t* source,
                                                   std::ptrdiff_t sourceStep, std::uint32_t* target,
                                                   std::ptrdiff_t targetStep, int count, int rows,
                                                   std::uint32_t key) {
  if (count < 8) {
    const __m128i k = _mm_set1_epi32(static_cast<int>(key));
    for (int r = 0; r < rows; ++r, source += sourceStep, target += targetStep) {
      KeyedFour(source, target, k);
      KeyedFour(source + count - 4, target + count - 4, k);
    }
    return;
  }
  for (int r = 0; r < rows; ++r, source += sourceStep, target += targetStep) {
    if (KeyedAvx2(source, target, count, key) < count)
      KeyedAvx2(source + count - 8, target + count - 8, 8, key);
  }
}

// The keyed copy over under, for every row of a rectangle at least four
// words wide whose target shares no memory with either input; each row ends
// with its last eight (or four) words done again, as KeyedRowsAvx2 does.
__attribute__((target("avx2"), always_inline)) inline void KeyedOverEight(
    const std::uint32_t* from, const std::uint32_t* under, std::uint32_t* to, __m256i k) {
  const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
  const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(under));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(to),
                      _mm256_blendv_epi8(s, d, _mm256_cmpeq_epi32(s, k)));
}

__attribute__((target("avx2"), always_inline)) inline void KeyedOverFour(const std::uint32_t* from,
                                                                         const std::uint32_t* under,
                                                                         std::uint32_t* to,
                                                                         __m128i k) {
  const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
  const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(under));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_blendv_epi8(s, d, _mm_cmpeq_epi32(s, k)));
}

__attribute__((target("avx2"))) void KeyedOverRowsAvx2(
    const std::uint32_t* source, std::ptrdiff_t sourceStep, const std::uint32_t* under,
    std::ptrdiff_t underStep, std::uint32_t* target, std::ptrdiff_t targetStep, int count, int rows,
    std::uint32_t key) {
  if (count < 8) {
    const __m128i k = _mm_set1_epi32(static_cast<int>(key));
    for (int r = 0; r < rows; ++r, source += sourceStep, under += underStep, target += targetStep) {
      KeyedOverFour(source, under, target, k);
      KeyedOverFour(source + count - 4, under + count - 4, target + count - 4, k);
    }
    return;
  }
  const __m256i k = _mm256_set1_epi32(static_cast<int>(key));
  for (int r = 0; r < rows; ++r, source += sourceStep, under += underStep, target += targetStep) {
    int i = 0;
    for (; i + 16 <= count; i += 16) {
      KeyedOverEight(source + i, under + i, target + i, k);
      KeyedOverEight(source + i + 8, under + i + 8, target + i + 8, k);
    }
    if (i + 8 <= count) {
      KeyedOverEight(source + i, under + i, target + i, k);
      i += 8;
    }
    if (i < count) KeyedOverEight(source + count - 8, under + count - 8, target + count - 8, k);
  }
}

// Each colour byte of eight words at once, with no widening: a byte moved
// to the top of its 16-bit lane and multiplied keeping the high half gives
// byte * weight >> 8, the scalar form's truncated product. Words where keep
// is set come back as d (the key words; the spare byte of every word).
__attribute__((target("avx2"))) inline __m256i BlendVector(__m256i s, __m256i d, __m256i wt,
                                                           __m256i ws, __m256i oddBytes,
                                                           __m256i keep) {
  const __m256i even = _mm256_add_epi16(_mm256_mulhi_epu16(_mm256_slli_epi16(d, 8), wt),
                                        _mm256_mulhi_epu16(_mm256_slli_epi16(s, 8), ws));
  const __m256i odd = _mm256_add_epi16(_mm256_mulhi_epu16(_mm256_and_si256(d, oddBytes), wt),
                                       _mm256_mulhi_epu16(_mm256_and_si256(s, oddBytes), ws));
  return _mm256_blendv_epi8(_mm256_or_si256(even, _mm256_slli_epi16(odd, 8)), d, keep);
}

// The blend's constants, made once per call (a rectangle's rows share them).
struct BlendConstants {
  __m256i k, wt, ws, oddBytes, spare;
};

__attribute__((target("avx2"), always_inline)) inline BlendConstants MakeBlendConstants(
    std::uint32_t key, std::uint32_t kt, std::uint32_t ks) {
  return {_mm256_set1_epi32(static_cast<int>(key)), _mm256_set1_epi16(static_cast<short>(kt)),
          _mm256_set1_epi16(static_cast<short>(ks)), _mm256_set1_epi16(static_cast<short>(0xFF00)),
          _mm256_set1_epi32(static_cast<int>(0xFF000000u))};
}

// One row, eight words at a time; returns how many it did (a multiple of 8).
__attribute__((target("avx2"), always_inline)) inline int BlendRowAvx2(const BlendConstants& c,
                                                                       const std::uint32_t* source,
                                                                       const std::uint32_t* under,
                                                                       std::uint32_t* target,
                                                                       int count) {
  int i = 0;
  // Sixteen words a step: both halves' loads are made before either store,
  // so a run of key words goes at the speed of a copy.
  for (; i + 16 <= count; i += 16) {
    const __m256i s0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i));
    const __m256i s1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i + 8));
    const __m256i d0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(under + i));
    const __m256i d1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(under + i + 8));
    const __m256i keyed0 = _mm256_cmpeq_epi32(s0, c.k), keyed1 = _mm256_cmpeq_epi32(s1, c.k);
    // Sixteen key words leave what lies under: nothing to compute (overlays
    // and text pictures are mostly key), and nothing to store in place.
    if (_mm256_movemask_epi8(_mm256_and_si256(keyed0, keyed1)) == -1) {
      if (under != target) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + i), d0);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + i + 8), d1);
      }
      continue;
    }
    _mm256_storeu_si256(
        reinterpret_cast<__m256i*>(target + i),
        BlendVector(s0, d0, c.wt, c.ws, c.oddBytes, _mm256_or_si256(keyed0, c.spare)));
    _mm256_storeu_si256(
        reinterpret_cast<__m256i*>(target + i + 8),
        BlendVector(s1, d1, c.wt, c.ws, c.oddBytes, _mm256_or_si256(keyed1, c.spare)));
  }
  for (; i + 8 <= count; i += 8) {
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i));
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(under + i));
    const __m256i keyed = _mm256_cmpeq_epi32(s, c.k);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + i),
                        BlendVector(s, d, c.wt, c.ws, c.oddBytes, _mm256_or_si256(keyed, c.spare)));
  }
  return i;
}

__attribute__((target("avx2"))) int BlendAvx2(const std::uint32_t* source,
                                              const std::uint32_t* under, std::uint32_t* target,
                                              int count, std::uint32_t key, std::uint32_t kt,
                                              std::uint32_t ks) {
  return BlendRowAvx2(MakeBlendConstants(key, kt, ks), source, under, target, count);
}

// Every row of a rectangle of at least eight words a row, whose target
// shares no memory with either input: each row ends with its last eight
// words done once more (a word's result depends on its inputs only, so those
// done already come out the same), and nothing goes through a narrower path.
__attribute__((target("avx2"))) void BlendRowsAvx2(
    const std::uint32_t* source, std::ptrdiff_t sourceStep, const std::uint32_t* under,
    std::ptrdiff_t underStep, std::uint32_t* target, std::ptrdiff_t targetStep, int count, int rows,
    std::uint32_t key, std::uint32_t kt, std::uint32_t ks) {
  const BlendConstants c = MakeBlendConstants(key, kt, ks);
  for (int r = 0; r < rows; ++r, source += sourceStep, under += underStep, target += targetStep) {
    if (BlendRowAvx2(c, source, under, target, count) < count)
      BlendRowAvx2(c, source + count - 8, under + count - 8, target + count - 8, 8);
  }
}

bool DetectAvx512() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512f");
}
// As Avx2: false before its initialisation only means a narrower path.
const bool Avx512 = DetectAvx512();

// The blend sixteen words at a time, with the arithmetic of the scalar form
// on even and odd bytes in 16-bit lanes (no unpacking).
__attribute__((target("avx512f,avx512bw"))) int BlendAvx512(const std::uint32_t* source,
                                                            const std::uint32_t* under,
                                                            std::uint32_t* target, int count,
                                                            std::uint32_t key, std::uint32_t kt,
                                                            std::uint32_t ks) {
  const __m512i k = _mm512_set1_epi32(static_cast<int>(key));
  const __m512i lowBytes = _mm512_set1_epi16(0x00FF);
  const __m512i wt = _mm512_set1_epi16(static_cast<short>(kt));
  const __m512i ws = _mm512_set1_epi16(static_cast<short>(ks));
  constexpr __mmask64 SpareBytes = 0x8888888888888888ull;  // the fourth byte of every word
  int i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m512i s = _mm512_loadu_si512(source + i);
    const __mmask16 keyed = _mm512_cmpeq_epi32_mask(s, k);
    if (keyed == 0xFFFF) {
      if (under != target) _mm512_storeu_si512(target + i, _mm512_loadu_si512(under + i));
      continue;
    }
    const __m512i d = _mm512_loadu_si512(under + i);
    // Even and odd bytes in the low halves of 16-bit lanes: the products
    // fit 16 bits and are shifted on their own, as in the scalar form.
    const __m512i even_d = _mm512_and_si512(d, lowBytes), odd_d = _mm512_srli_epi16(d, 8);
    const __m512i even_s = _mm512_and_si512(s, lowBytes), odd_s = _mm512_srli_epi16(s, 8);
    const __m512i even = _mm512_add_epi16(_mm512_srli_epi16(_mm512_mullo_epi16(even_d, wt), 8),
                                          _mm512_srli_epi16(_mm512_mullo_epi16(even_s, ws), 8));
    const __m512i odd = _mm512_add_epi16(_mm512_srli_epi16(_mm512_mullo_epi16(odd_d, wt), 8),
                                         _mm512_srli_epi16(_mm512_mullo_epi16(odd_s, ws), 8));
    const __m512i mixed = _mm512_or_si512(even, _mm512_slli_epi16(odd, 8));
    const __m512i blended = _mm512_mask_blend_epi8(SpareBytes, mixed, d);
    _mm512_storeu_si512(target + i, _mm512_mask_blend_epi32(keyed, blended, d));
  }
  return i;
}
#endif

}  // namespace

void FillPixels(std::uint32_t value, std::uint32_t* target, int count) {
  for (int i = 0; i < count; ++i) target[i] = value;
}

void CopyPixels(const std::uint32_t* source, std::uint32_t* target, int count) {
  if (count > 0) std::memmove(target, source, static_cast<std::size_t>(count) * 4);
}

void CopyRows(const std::uint32_t* source, std::ptrdiff_t sourceStep, std::uint32_t* target,
              std::ptrdiff_t targetStep, int count, int rows) {
  if (count <= 0) return;
#if defined(__SSE2__)
  // Up to sixteen words: four at a time, the last four once more (the rows
  // are apart, so a word copied twice comes out the same).
  if (count >= 4 && count <= 16) {
    for (int r = 0; r < rows; ++r, source += sourceStep, target += targetStep) {
      for (int i = 0; i + 4 < count; i += 4) Store(target + i, Load(source + i));
      Store(target + count - 4, Load(source + count - 4));
    }
    return;
  }
#endif
  if (count < 4) {
    // Copies of a known size, made inline, instead of a call every row.
    for (int r = 0; r < rows; ++r, source += sourceStep, target += targetStep) {
      if (count == 3)
        std::memcpy(target, source, 12);
      else if (count == 2)
        std::memcpy(target, source, 8);
      else
        std::memcpy(target, source, 4);
    }
    return;
  }
  for (int r = 0; r < rows; ++r, source += sourceStep, target += targetStep)
    CopyPixels(source, target, count);
}

namespace {

// Pixels i.. of a keyed copy over under (which may be target itself), four
// at a time, then one by one.
void KeyedFrom(int i, const std::uint32_t* source, const std::uint32_t* under,
               std::uint32_t* target, int count, std::uint32_t key) {
#if defined(__SSE2__)
  const __m128i k = _mm_set1_epi32(static_cast<int>(key));
  for (; i + 4 <= count; i += 4) {
    const __m128i s = Load(source + i);
    const __m128i d = Load(under + i);
    Store(target + i, Select(_mm_cmpeq_epi32(s, k), d, s));
  }
#endif
  for (; i < count; ++i) target[i] = KeyedWord(source[i], under[i], key);
}

}  // namespace

void CopyPixelsKeyed(const std::uint32_t* source, std::uint32_t* target, int count,
                     std::uint32_t key) {
  int i = 0;
#if defined(QL_HAVE_AVX2_PATH)
  if (Avx2) i = KeyedAvx2(source, target, count, key);
#endif
  KeyedFrom(i, source, target, target, count, key);
}

void CopyPixelsKeyedOver(const std::uint32_t* source, const std::uint32_t* under,
                         std::uint32_t* target, int count, std::uint32_t key) {
  if (under == target) {
    CopyPixelsKeyed(source, target, count, key);
    return;
  }
  KeyedFrom(0, source, under, target, count, key);
}

// t == 0 would give the source a weight of 256; s * 256 still fits 16 bits
// and >> 8 gives s back, so even that stays exact, though callers send
// t == 0 to the keyed copy instead.
void BlendPixelsKeyed(const std::uint32_t* source, std::uint32_t* target, int count,
                      std::uint32_t key, std::uint8_t t) {
  BlendPixelsKeyedOver(source, target, target, count, key, t);
}

void BlendPixelsKeyedOver(const std::uint32_t* source, const std::uint32_t* under,
                          std::uint32_t* target, int count, std::uint32_t key, std::uint8_t t) {
  const std::uint32_t kt = t, ks = 256u - t;
  int i = 0;
#if defined(QL_HAVE_AVX2_PATH)
  if (Avx512) i = BlendAvx512(source, under, target, count, key, kt, ks);
  if (Avx2) {
    i += BlendAvx2(source + i, under + i, target + i, count - i, key, kt, ks);
    // The last few words as the last eight once more, when the target is
    // apart from both inputs: a word's result depends on its inputs only,
    // so those done already come out the same.
    if (i < count && count >= 8 && Apart(target, source, count) && Apart(target, under, count)) {
      BlendAvx2(source + count - 8, under + count - 8, target + count - 8, 8, key, kt, ks);
      return;
    }
  }
#endif
#if defined(__SSE2__)
  const __m128i k = _mm_set1_epi32(static_cast<int>(key));
  const __m128i zero = _mm_setzero_si128();
  const __m128i wt = _mm_set1_epi16(static_cast<short>(kt));
  const __m128i ws = _mm_set1_epi16(static_cast<short>(ks));
  const __m128i spare = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  for (; i + 4 <= count; i += 4) {
    const __m128i s = Load(source + i);
    const __m128i d = Load(under + i);
    // Bytes widened to 16-bit lanes: every product is below 65536 and is
    // shifted on its own, exactly as the scalar form.
    const __m128i lo =
        _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), wt), 8),
                      _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), ws), 8));
    const __m128i hi =
        _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), wt), 8),
                      _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), ws), 8));
    const __m128i blended = Select(spare, d, _mm_packus_epi16(lo, hi));
    Store(target + i, Select(_mm_cmpeq_epi32(s, k), d, blended));
  }
#endif
  for (; i < count; ++i) target[i] = BlendWord(source[i], under[i], key, kt, ks);
}

void CopyRowsKeyed(const std::uint32_t* source, std::ptrdiff_t sourceStep, std::uint32_t* target,
                   std::ptrdiff_t targetStep, int count, int rows, std::uint32_t key) {
  if (count <= 0 || rows <= 0) return;
#if defined(QL_HAVE_AVX2_PATH)
  if (Avx2 && count >= 4 &&
      Apart(SpanOf(target, targetStep, count, rows), SpanOf(source, sourceStep, count, rows))) {
    KeyedRowsAvx2(source, sourceStep, target, targetStep, count, rows, key);
    return;
  }
#endif
  for (int r = 0; r < rows; ++r, source += sourceStep, target += targetStep)
    CopyPixelsKeyed(source, target, count, key);
}

void CopyRowsKeyedOver(const std::uint32_t* source, std::ptrdiff_t sourceStep,
                       const std::uint32_t* under, std::ptrdiff_t underStep, std::uint32_t* target,
                       std::ptrdiff_t targetStep, int count, int rows, std::uint32_t key) {
  if (count <= 0 || rows <= 0) return;
  if (under == target && underStep == targetStep) {
    CopyRowsKeyed(source, sourceStep, target, targetStep, count, rows, key);
    return;
  }
#if defined(QL_HAVE_AVX2_PATH)
  if (Avx2 && count >= 4) {
    const WordSpan to = SpanOf(target, targetStep, count, rows);
    if (Apart(to, SpanOf(source, sourceStep, count, rows)) &&
        Apart(to, SpanOf(under, underStep, count, rows))) {
      KeyedOverRowsAvx2(source, sourceStep, under, underStep, target, targetStep, count, rows, key);
      return;
    }
  }
#endif
  for (int r = 0; r < rows; ++r, source += sourceStep, under += underStep, target += targetStep)
    CopyPixelsKeyedOver(source, under, target, count, key);
}

void BlendRowsKeyedOver(const std::uint32_t* source, std::ptrdiff_t sourceStep,
                        const std::uint32_t* under, std::ptrdiff_t underStep, std::uint32_t* target,
                        std::ptrdiff_t targetStep, int count, int rows, std::uint32_t key,
                        std::uint8_t t) {
  if (count <= 0 || rows <= 0) return;
#if defined(QL_HAVE_AVX2_PATH)
  if (Avx2 && count >= 8) {
    const WordSpan to = SpanOf(target, targetStep, count, rows);
    if (Apart(to, SpanOf(source, sourceStep, count, rows)) &&
        Apart(to, SpanOf(under, underStep, count, rows))) {
      BlendRowsAvx2(source, sourceStep, under, underStep, target, targetStep, count, rows, key, t,
                    256u - t);
      return;
    }
  }
#endif
  for (int r = 0; r < rows; ++r, source += sourceStep, under += underStep, target += targetStep)
    BlendPixelsKeyedOver(source, under, target, count, key, t);
}

void MirrorRow(std::uint32_t* row, int count) {
  for (int i = 0, j = count - 1; i < j; ++i, --j) std::swap(row[i], row[j]);
}
