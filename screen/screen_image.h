// The run-length-coded screen images drawn on rows 5 to 24 (the start-up logo).
#pragma once

#include <cstdint>

// Decodes an image into 20 rows of 80 cells (cells must hold 3200 bytes).
void ScreenImageDecode(const uint8_t* image, int length, uint8_t* cells);
// Decodes and writes the image to columns 1..80, rows 5..24.
void ScreenImageDraw(const uint8_t* image, int length);

// The program's logo.
extern const uint8_t kLogoImage[];
extern const int kLogoImageLength;
