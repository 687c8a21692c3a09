// Decoder of run-length-coded screen images.
#include "screen/screen_image.h"

#include <cstring>

#include "screen/console.h"

namespace {

constexpr int kImageRows = 20;
constexpr int kImageCells = kImageRows * 80;

}  // namespace

// Cells start as blanks in attribute 0. Bytes 0..15 set the foreground nibble, 16..23 set
// background bits 4..6, 24 ends the row, 25 n writes n+1 spaces, 26 n ch writes n+1 copies of ch,
// 27 flips bit 7, 28..31 are skipped and 32 and up are glyphs. A run code cut off at the end stops
// decoding.
void ScreenImageDecode(const uint8_t* image, int length, uint8_t* cells) {
  for (int i = 0; i < kImageCells; ++i) {
    cells[2 * i] = ' ';
    cells[2 * i + 1] = 0;
  }
  uint8_t attr = 0;
  int pos = 0;
  auto put = [&](uint8_t ch) {
    // Cells past the 1600th are dropped, but pos still counts them.
    if (pos < kImageCells) {
      cells[2 * pos] = ch;
      cells[2 * pos + 1] = attr;
    }
    ++pos;
  };
  for (int i = 0; i < length; ++i) {
    uint8_t b = image[i];
    if (b <= 15) {
      attr = static_cast<uint8_t>((attr & 0xF0) | b);
    } else if (b <= 23) {
      attr = static_cast<uint8_t>((attr & 0x8F) | ((b - 16) << 4));
    } else if (b == 24) {
      // Jumps to the next row start: pos 85 becomes 160, and pos 160 stays.
      if (pos % 80 != 0) pos += 80 - pos % 80;
    } else if (b == 25) {
      if (i + 1 >= length) break;
      int n = image[++i] + 1;
      // A count byte of 255 gives n 256, which becomes 0, so nothing is written.
      if (n > 255) n = 0;
      for (int k = 0; k < n; ++k) put(' ');
    } else if (b == 26) {
      if (i + 2 >= length) break;
      int n = image[i + 1] + 1;
      uint8_t ch = image[i + 2];
      i += 2;
      if (n > 255) n = 0;
      for (int k = 0; k < n; ++k) put(ch);
    } else if (b == 27) {
      attr ^= 0x80;
    } else if (b >= 32) {
      put(b);
    }
  }
}

void ScreenImageDraw(const uint8_t* image, int length) {
  uint8_t cells[kImageCells * 2];
  ScreenImageDecode(image, length, cells);
  ConWriteRect(1, 5, 80, 24, cells);
}
