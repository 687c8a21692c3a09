// The UTF-8 line decoder and encoder, and the tables that give each code
// point its cells on a code page 437 display.
#include "platform/utf8_line.h"

#include <algorithm>
#include <array>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/cp437.h"

namespace {

// Code points below kTableEnd are looked up in one byte table; above it only
// the range tables below apply (code page 437 has no glyph up there).
constexpr uint32_t kTableEnd = 0x3000;

// Table values: a printable display byte, or one of these classes.  Control
// bytes are never a decoded character's cell, so their values are free.
constexpr uint8_t kCellReplace = 0x00;
constexpr uint8_t kCellZeroWidth = 0x01;
constexpr uint8_t kCellWide = 0x02;

struct Range {
  uint32_t first;
  uint32_t last;
};

// Characters that take no cell: combining marks, conjoining Hangul vowels and
// finals, zero-width spaces and joiners, direction marks, variation
// selectors, the byte order mark and tag characters.
constexpr Range kZeroWidth[] = {
    {0x0300, 0x036F},   {0x1160, 0x11FF},   {0x1AB0, 0x1AFF},   {0x1DC0, 0x1DFF},
    {0x200B, 0x200F},   {0x202A, 0x202E},   {0x2060, 0x2064},   {0x2066, 0x206F},
    {0x20D0, 0x20FF},   {0xFE00, 0xFE0F},   {0xFE20, 0xFE2F},   {0xFEFF, 0xFEFF},
    {0xE0001, 0xE0001}, {0xE0020, 0xE007F}, {0xE0100, 0xE01EF},
};

// East Asian wide and fullwidth characters and emoji, two cells each: the
// main blocks (Hangul, CJK, kana, fullwidth forms, the emoji planes) and the
// emoji of the symbol blocks that terminals draw wide.
constexpr Range kWide[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},   {0x23F0, 0x23F0},
    {0x23F3, 0x23F3},   {0x25FD, 0x25FE},   {0x2614, 0x2615},   {0x2648, 0x2653},   {0x267F, 0x267F},
    {0x2693, 0x2693},   {0x26A1, 0x26A1},   {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},
    {0x26CE, 0x26CE},   {0x26D4, 0x26D4},   {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},
    {0x26FA, 0x26FA},   {0x26FD, 0x26FD},   {0x2705, 0x2705},   {0x270A, 0x270B},   {0x2728, 0x2728},
    {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},   {0x2757, 0x2757},   {0x2795, 0x2797},
    {0x27B0, 0x27B0},   {0x27BF, 0x27BF},   {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},
    {0x2E80, 0x303E},   {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},
    {0xA960, 0xA97F},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},
    {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x16FE0, 0x16FE4}, {0x17000, 0x18CFF}, {0x1B000, 0x1B2FF},
    {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF}, {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F200, 0x1F2FF},
    {0x1F300, 0x1F64F}, {0x1F680, 0x1F6FF}, {0x1F7E0, 0x1F7EB}, {0x1F90C, 0x1F9FF}, {0x1FA70, 0x1FAFF},
    {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

// Near glyphs for characters code page 437 has no glyph for, or only a
// control-code glyph (arrows, the bullet, the PC's pictorial symbols).
struct Fallback {
  uint32_t first;
  uint32_t last;
  uint8_t ch;
};
constexpr Fallback kFallbacks[] = {
    // Latin-1 symbols.
    {0x00A6, 0x00A6, '|'},
    {0x00A8, 0x00A8, '"'},
    {0x00A9, 0x00A9, 'C'},
    {0x00AD, 0x00AD, '-'},  // soft hyphen: terminals show it as a hyphen
    {0x00AE, 0x00AE, 'R'},
    {0x00AF, 0x00AF, '-'},
    {0x00B3, 0x00B3, '3'},
    {0x00B4, 0x00B4, '\''},
    {0x00B8, 0x00B8, ','},
    {0x00B9, 0x00B9, '1'},
    // Romanian comma-below letters, spacing accents.
    {0x0218, 0x0218, 'S'},
    {0x0219, 0x0219, 's'},
    {0x021A, 0x021A, 'T'},
    {0x021B, 0x021B, 't'},
    {0x02BC, 0x02BC, '\''},
    {0x02C6, 0x02C6, '^'},
    {0x02DC, 0x02DC, '~'},
    // Greek letters that look like Latin ones, and final sigma.
    {0x0391, 0x0391, 'A'},
    {0x0392, 0x0392, 'B'},
    {0x0395, 0x0395, 'E'},
    {0x0396, 0x0396, 'Z'},
    {0x0397, 0x0397, 'H'},
    {0x0399, 0x0399, 'I'},
    {0x039A, 0x039A, 'K'},
    {0x039C, 0x039C, 'M'},
    {0x039D, 0x039D, 'N'},
    {0x039F, 0x039F, 'O'},
    {0x03A1, 0x03A1, 'P'},
    {0x03A4, 0x03A4, 'T'},
    {0x03A5, 0x03A5, 'Y'},
    {0x03A7, 0x03A7, 'X'},
    {0x03B9, 0x03B9, 'i'},
    {0x03BA, 0x03BA, 'k'},
    {0x03BD, 0x03BD, 'v'},
    {0x03BF, 0x03BF, 'o'},
    {0x03C1, 0x03C1, 'p'},
    {0x03C2, 0x03C2, 0xE5},  // final sigma as sigma
    {0x03C5, 0x03C5, 'u'},
    {0x03C7, 0x03C7, 'x'},
    // Spaces, dashes, quotes and other punctuation.
    {0x2000, 0x200A, ' '},
    {0x2010, 0x2015, '-'},
    {0x2016, 0x2016, 0xBA},
    {0x2017, 0x2017, '_'},
    {0x2018, 0x2019, '\''},
    {0x201A, 0x201A, ','},
    {0x201B, 0x201B, '\''},
    {0x201C, 0x201F, '"'},
    {0x2022, 0x2022, 0xF9},  // bullet as the bullet operator
    {0x2024, 0x2024, '.'},
    {0x2026, 0x2026, '.'},  // the ellipsis keeps its one cell: a single dot
    {0x2027, 0x2027, 0xFA},
    {0x202F, 0x202F, ' '},
    {0x2030, 0x2030, '%'},
    {0x2032, 0x2032, '\''},
    {0x2033, 0x2033, '"'},
    {0x2039, 0x2039, '<'},
    {0x203A, 0x203A, '>'},
    {0x203C, 0x203C, '!'},
    {0x2043, 0x2043, '-'},
    {0x2044, 0x2044, '/'},
    {0x205F, 0x205F, ' '},
    {0x20AC, 0x20AC, 'E'},  // euro sign
    // Arrows.
    {0x2190, 0x2190, '<'},
    {0x2191, 0x2191, '^'},
    {0x2192, 0x2192, '>'},
    {0x2193, 0x2193, 'v'},
    {0x2194, 0x2194, '-'},
    {0x2195, 0x2195, '|'},
    {0x21A8, 0x21A8, '|'},
    {0x21D0, 0x21D0, '<'},
    {0x21D2, 0x21D2, '>'},
    // Mathematical operators.
    {0x2212, 0x2212, '-'},
    {0x2215, 0x2215, '/'},
    {0x2216, 0x2216, '\\'},
    {0x2217, 0x2217, '*'},
    {0x221F, 0x221F, 0xC0},  // right angle as the corner
    {0x2223, 0x2223, '|'},
    {0x2236, 0x2236, ':'},
    {0x223C, 0x223C, '~'},
    // Geometric shapes and symbols.
    {0x25B2, 0x25B4, '^'},
    {0x25B6, 0x25B6, '>'},
    {0x25B8, 0x25B8, '>'},
    {0x25BA, 0x25BA, '>'},
    {0x25BC, 0x25BE, 'v'},
    {0x25C0, 0x25C0, '<'},
    {0x25C2, 0x25C2, '<'},
    {0x25C4, 0x25C4, '<'},
    {0x25CB, 0x25CB, 'o'},
    {0x25CF, 0x25CF, 'o'},
    {0x2605, 0x2606, '*'},
    {0x263C, 0x263C, '*'},
    {0x2713, 0x2714, 0xFB},  // check marks as the square root sign
    {0x2717, 0x2718, 'x'},
};

// Box drawing, 0x2500-0x257F: code page 437's own glyph where it has one;
// heavy lines become double ones (so a heavy frame still stands apart from a
// light one) and light dashed lines light ones; where a junction mixes heavy
// and light on one axis that axis becomes single; rounded corners become the
// square ones.
constexpr uint8_t kBoxDrawing[128] = {
    0xC4, 0xCD, 0xB3, 0xBA, 0xC4, 0xCD, 0xB3, 0xBA, 0xC4, 0xCD, 0xB3, 0xBA, 0xDA, 0xD5, 0xD6, 0xC9,  // 2500 ─━│┃┄┅┆┇┈┉┊┋┌┍┎┏
    0xBF, 0xB8, 0xB7, 0xBB, 0xC0, 0xD4, 0xD3, 0xC8, 0xD9, 0xBE, 0xBD, 0xBC, 0xC3, 0xC6, 0xC3, 0xC3,  // 2510 ┐┑┒┓└┕┖┗┘┙┚┛├┝┞┟
    0xC7, 0xC6, 0xC6, 0xCC, 0xB4, 0xB5, 0xB4, 0xB4, 0xB6, 0xB5, 0xB5, 0xB9, 0xC2, 0xC2, 0xC2, 0xD1,  // 2520 ┠┡┢┣┤┥┦┧┨┩┪┫┬┭┮┯
    0xD2, 0xD2, 0xD2, 0xCB, 0xC1, 0xC1, 0xC1, 0xCF, 0xD0, 0xD0, 0xD0, 0xCA, 0xC5, 0xC5, 0xC5, 0xD8,  // 2530 ┰┱┲┳┴┵┶┷┸┹┺┻┼┽┾┿
    0xC5, 0xC5, 0xD7, 0xC5, 0xC5, 0xC5, 0xC5, 0xD8, 0xD8, 0xD7, 0xD7, 0xCE, 0xC4, 0xCD, 0xB3, 0xBA,  // 2540 ╀╁╂╃╄╅╆╇╈╉╊╋╌╍╎╏
    0xCD, 0xBA, 0xD5, 0xD6, 0xC9, 0xB8, 0xB7, 0xBB, 0xD4, 0xD3, 0xC8, 0xBE, 0xBD, 0xBC, 0xC6, 0xC7,  // 2550 ═║╒╓╔╕╖╗╘╙╚╛╜╝╞╟
    0xCC, 0xB5, 0xB6, 0xB9, 0xD1, 0xD2, 0xCB, 0xCF, 0xD0, 0xCA, 0xD8, 0xD7, 0xCE, 0xDA, 0xBF, 0xD9,  // 2560 ╠╡╢╣╤╥╦╧╨╩╪╫╬╭╮╯
    0xC0, '/',  '\\', 'X',  0xC4, 0xB3, 0xC4, 0xB3, 0xCD, 0xBA, 0xCD, 0xBA, 0xC4, 0xB3, 0xC4, 0xB3,  // 2570 ╰╱╲╳╴╵╶╷╸╹╺╻╼╽╾╿
};

// Block elements, 0x2580-0x259F: eighths rounded to the nearest half or
// whole block, the thin eighths to lines, quadrants to the half they lean to.
constexpr uint8_t kBlocks[32] = {
    0xDF, '_',  0xDC, 0xDC, 0xDC, 0xDC, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDD, 0xDD, 0xDD, 0xDD, 0xB3,  // 2580 ▀▁▂▃▄▅▆▇█▉▊▋▌▍▎▏
    0xDE, 0xB0, 0xB1, 0xB2, 0xDF, 0xB3, 0xDC, 0xDC, 0xDF, 0xDB, 0xB1, 0xDB, 0xDB, 0xDF, 0xB1, 0xDB,  // 2590 ▐░▒▓▔▕▖▗▘▙▚▛▜▝▞▟
};

// Latin letters with marks code page 437 lacks, 0x00C0-0x017F, as their base
// letter; '.' where code page 437 has the letter or there is no single base
// letter (the ligatures).
constexpr char kBaseLetters[] =
    "AAAA....E.EEIIII"   // 00C0 ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏ
    "D.OOOO.xOUUU.Y.."   // 00D0 ÐÑÒÓÔÕÖ×ØÙÚÛÜÝÞß
    "...a............"   // 00E0 àáâãäåæçèéêëìíîï
    "d....o..o....y.."   // 00F0 ðñòóôõö÷øùúûüýþÿ
    "AaAaAaCcCcCcCcDd"   // 0100 ĀāĂăĄąĆćĈĉĊċČčĎď
    "DdEeEeEeEeEeGgGg"   // 0110 ĐđĒēĔĕĖėĘęĚěĜĝĞğ
    "GgGgHhHhIiIiIiIi"   // 0120 ĠġĢģĤĥĦħĨĩĪīĬĭĮį
    "Ii..JjKkkLlLlLlL"   // 0130 İıĲĳĴĵĶķĸĹĺĻļĽľĿ
    "lLlNnNnNnnNnOoOo"   // 0140 ŀŁłŃńŅņŇňŉŊŋŌōŎŏ
    "Oo..RrRrRrSsSsSs"   // 0150 ŐőŒœŔŕŖŗŘřŚśŜŝŞş
    "SsTtTtTtUuUuUuUu"   // 0160 ŠšŢţŤťŦŧŨũŪūŬŭŮů
    "UuUuWwYyYZzZzZzs";  // 0170 ŰűŲųŴŵŶŷŸŹźŻżŽžſ
constexpr uint32_t kBaseLettersFirst = 0x00C0;
static_assert(sizeof(kBaseLetters) == 0x180 - 0xC0 + 1);

bool InRanges(const Range* first, const Range* last, uint32_t cp) {
  const Range* r = std::upper_bound(first, last, cp, [](uint32_t c, const Range& x) { return c < x.first; });
  return r != first && cp <= r[-1].last;
}

// The cell table for code points below kTableEnd, built once.  Code page
// 437's own glyph wins over everything else; then the near glyphs; then the
// zero-width and wide classes; everything else is the replacement.
std::array<uint8_t, kTableEnd> BuildCells() {
  std::array<uint8_t, kTableEnd> cells{};  // below 0x80 unused: ASCII never gets here
  for (const Range& r : kZeroWidth)
    for (uint32_t cp = r.first; cp <= r.last && cp < kTableEnd; ++cp) cells[cp] = kCellZeroWidth;
  for (const Range& r : kWide)
    for (uint32_t cp = r.first; cp <= r.last && cp < kTableEnd; ++cp) cells[cp] = kCellWide;
  for (uint32_t i = 0; kBaseLetters[i]; ++i)
    if (kBaseLetters[i] != '.') cells[kBaseLettersFirst + i] = static_cast<uint8_t>(kBaseLetters[i]);
  for (const Fallback& f : kFallbacks)
    for (uint32_t cp = f.first; cp <= f.last; ++cp) cells[cp] = f.ch;
  for (uint32_t i = 0; i < 128; ++i) cells[0x2500 + i] = kBoxDrawing[i];
  for (uint32_t i = 0; i < 32; ++i) cells[0x2580 + i] = kBlocks[i];
  for (uint32_t cp = 0x80; cp < kTableEnd; ++cp) {
    uint8_t ch = 0;
    // A glyph whose byte is a control code would act as that control in the
    // emulation (the left arrow's byte is ESC), so those keep the near glyph.
    if (UnicodeToCp437(cp, &ch) && ch >= 0x20 && ch != 0x7F) cells[cp] = ch;
  }
  return cells;
}

const uint8_t* Cells() {
  static const std::array<uint8_t, kTableEnd> cells = BuildCells();
  return cells.data();
}

// Writes a code point's cells at dst and returns the position after them.
inline char* PutCell(uint8_t cell, char* dst) {
  if (cell >= 0x20) {
    *dst++ = static_cast<char>(cell);
  } else if (cell == kCellReplace) {
    *dst++ = static_cast<char>(kUtf8Replacement);
  } else if (cell == kCellWide) {
    *dst++ = static_cast<char>(kUtf8Replacement);
    *dst++ = ' ';
  }
  return dst;
}

// The cells class of a code point at or above kTableEnd.
uint8_t CellAbove(uint32_t cp) {
  // The busiest blocks first: CJK ideographs, Hangul syllables, emoji.
  if ((cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0x1F300 && cp <= 0x1F64F))
    return kCellWide;
  if (InRanges(std::begin(kWide), std::end(kWide), cp)) return kCellWide;
  if (InRanges(std::begin(kZeroWidth), std::end(kZeroWidth), cp)) return kCellZeroWidth;
  return kCellReplace;
}

// The cells of a code point of 0x80 or above, looked up in `cells` below
// kTableEnd.
inline char* PutCodePoint(const uint8_t* cells, uint32_t cp, char* dst) {
  return PutCell(cp < kTableEnd ? cells[cp] : CellAbove(cp), dst);
}

// Copies the bytes below 0x80 from p to dst up to the first byte of 0x80 or
// above or to end, sixteen at a time.  A block's store may write up to 15
// bytes past the copied ones; the caller leaves that room.
inline void CopyAscii(const uint8_t*& p, const uint8_t* end, char*& dst) {
#if defined(__SSE2__)
  while (end - p >= 16) {
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), block);
    unsigned high = static_cast<unsigned>(_mm_movemask_epi8(block));
    if (high) {
      unsigned k = static_cast<unsigned>(__builtin_ctz(high));
      p += k;
      dst += k;
      return;
    }
    p += 16;
    dst += 16;
  }
#else
  constexpr uint64_t kHigh = 0x8080808080808080ull;
  while (end - p >= 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    if (word & kHigh) break;
    std::memcpy(dst, &word, 8);
    p += 8;
    dst += 8;
  }
#endif
  while (p < end && *p < 0x80) *dst++ = static_cast<char>(*p++);
}

// The first byte of 0x80 or above in [p, end), or end; read 64 bytes at a
// time while the text is plain ASCII.
inline const uint8_t* SkipAscii(const uint8_t* p, const uint8_t* end) {
#if defined(__SSE2__)
  while (end - p >= 64) {
    const __m128i* v = reinterpret_cast<const __m128i*>(p);
    __m128i any = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(v), _mm_loadu_si128(v + 1)),
                               _mm_or_si128(_mm_loadu_si128(v + 2), _mm_loadu_si128(v + 3)));
    if (_mm_movemask_epi8(any)) break;
    p += 64;
  }
  while (end - p >= 16) {
    unsigned high = static_cast<unsigned>(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
    if (high) return p + __builtin_ctz(high);
    p += 16;
  }
#else
  constexpr uint64_t kHigh = 0x8080808080808080ull;
  while (end - p >= 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    if (word & kHigh) break;
    p += 8;
  }
#endif
  while (p < end && *p < 0x80) ++p;
  return p;
}

// Input is decoded in blocks of this many bytes, each into output room made
// for it (its bytes, the cells of a sequence held from before it, and the
// run-ahead of CopyAscii's stores), so making room stays cheap and in cache.
constexpr size_t kBlock = 4096;
constexpr size_t kRoom = 32;

}  // namespace

void Utf8AppendCells(uint32_t codePoint, std::string* out) {
  if (codePoint < 0x80) {
    out->push_back(static_cast<char>(codePoint));
    return;
  }
  char cells[2];
  char* end = PutCell(codePoint < kTableEnd ? Cells()[codePoint] : CellAbove(codePoint), cells);
  for (const char* c = cells; c != end; ++c) out->push_back(*c);
}

Utf8LineDecoder::Utf8LineDecoder() : cells_(Cells()) {}


// Reads the continuation bytes of the sequence under way.  A byte outside the
// range the sequence allows next ends the maximal subpart read so far with
// one replacement and is left for the caller to read as a new start.
const uint8_t* Utf8LineDecoder::Continue(const uint8_t* p, const uint8_t* end, char** dst) {
  while (need_) {
    if (p == end) return p;  // held until more comes
    uint8_t b = *p;
    if (b < low_ || b > high_) {
      need_ = 0;
      *(*dst)++ = static_cast<char>(kUtf8Replacement);
      return p;
    }
    codePoint_ = (codePoint_ << 6) | (b & 0x3F);
    low_ = 0x80;
    high_ = 0xBF;
    --need_;
    ++p;
  }
  *dst = PutCodePoint(cells_, codePoint_, *dst);
  return p;
}

// Starts a sequence at lead byte b.  The lead byte fixes the length and the
// range of the second byte, which rules out overlong forms (E0 80-9F,
// F0 80-8F), surrogates (ED A0-BF) and code points above 0x10FFFF (F4 90-BF).
// C0, C1, F5-FF and a continuation byte out of place are ill-formed on their
// own: false, and no sequence is started.
bool Utf8LineDecoder::Start(uint8_t b) {
  if (b < 0xC2 || b > 0xF4) return false;
  low_ = 0x80;
  high_ = 0xBF;
  if (b < 0xE0) {
    codePoint_ = b & 0x1F;
    need_ = 1;
  } else if (b < 0xF0) {
    codePoint_ = b & 0x0F;
    need_ = 2;
    if (b == 0xE0) low_ = 0xA0;
    if (b == 0xED) high_ = 0x9F;
  } else {
    codePoint_ = b & 0x07;
    need_ = 3;
    if (b == 0xF0) low_ = 0x90;
    if (b == 0xF4) high_ = 0x8F;
  }
  return true;
}

char* Utf8LineDecoder::DecodeBlock(const uint8_t* p, const uint8_t* end, char* dst) {
  if (need_) p = Continue(p, end, &dst);
  const uint8_t* cells = cells_;  // kept in a register across the stores to dst
  while (p < end) {
    if (*p < 0x80) {
      CopyAscii(p, end, dst);
      if (p == end) break;
    }
    // A whole, well-formed sequence is decoded here in one step; anything
    // else (ill-formed, or cut off by the end) by the byte-at-a-time path.
    if (end - p >= 4) {
      uint8_t b0 = p[0], b1 = p[1], b2 = p[2], b3 = p[3];
      if (b0 >= 0xC2 && b0 <= 0xDF) {
        if ((b1 & 0xC0) == 0x80) {
          dst = PutCodePoint(cells, ((b0 & 0x1Fu) << 6) | (b1 & 0x3Fu), dst);
          p += 2;
          continue;
        }
      } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        uint8_t low = b0 == 0xE0 ? 0xA0 : 0x80;
        uint8_t high = b0 == 0xED ? 0x9F : 0xBF;
        if (b1 >= low && b1 <= high && (b2 & 0xC0) == 0x80) {
          dst = PutCodePoint(cells, ((b0 & 0x0Fu) << 12) | ((b1 & 0x3Fu) << 6) | (b2 & 0x3Fu), dst);
          p += 3;
          continue;
        }
      } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        uint8_t low = b0 == 0xF0 ? 0x90 : 0x80;
        uint8_t high = b0 == 0xF4 ? 0x8F : 0xBF;
        if (b1 >= low && b1 <= high && (b2 & 0xC0) == 0x80 && (b3 & 0xC0) == 0x80) {
          dst = PutCodePoint(cells, ((b0 & 0x07u) << 18) | ((b1 & 0x3Fu) << 12) | ((b2 & 0x3Fu) << 6) | (b3 & 0x3Fu), dst);
          p += 4;
          continue;
        }
      }
    }
    if (!Start(*p++)) {
      *dst++ = static_cast<char>(kUtf8Replacement);
      continue;
    }
    p = Continue(p, end, &dst);
  }
  return dst;
}

void Utf8LineDecoder::Decode(const uint8_t* in, size_t n, std::string* out) {
  const uint8_t* end = in + n;
  for (const uint8_t* p = in; p < end;) {
    const uint8_t* blockEnd = static_cast<size_t>(end - p) > kBlock ? p + kBlock : end;
    // Plain ASCII, the common case, is found by a fast scan and appended
    // whole; the rest of the block from its first other byte is decoded.
    if (!need_) {
      const uint8_t* high = SkipAscii(p, blockEnd);
      out->append(reinterpret_cast<const char*>(p), static_cast<size_t>(high - p));
      p = high;
      if (p == blockEnd) continue;
    }
    size_t at = out->size();
    out->resize(at + static_cast<size_t>(blockEnd - p) + kRoom);
    char* dst = DecodeBlock(p, blockEnd, out->data() + at);
    out->resize(static_cast<size_t>(dst - out->data()));
    p = blockEnd;
  }
}

void Utf8LineDecoder::Flush(std::string* out) {
  if (!need_) return;
  need_ = 0;
  out->push_back(static_cast<char>(kUtf8Replacement));
}

void Utf8AppendCodePoint(uint32_t cp, std::string* out) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

void Utf8EncodeCp437(uint8_t ch, std::string* out) {
  if (ch < 0x80)
    out->push_back(static_cast<char>(ch));
  else
    Utf8AppendCodePoint(Cp437ToUnicode(ch), out);
}

void Utf8EncodeCp437(const uint8_t* in, size_t n, std::string* out) {
  for (size_t i = 0; i < n; ++i) Utf8EncodeCp437(in[i], out);
}
