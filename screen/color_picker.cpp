// The colour picker: sixteen foreground swatches along the top, eight
// background swatches down the right, arrows to choose, Enter to finish.
#include "config/config.h"
#include "screen/console.h"
#include "screen/line_edit.h"
#include "screen/windows.h"
#include "platform/key_codes.h"

namespace {

constexpr const char* kColorNames[16] = {
    "Black", "Blue",       "Green",       "Cyan",       "Red",       "Magenta",       "Brown",  "White",
    "Gray",  "Light Blue", "Light Green", "Light Cyan", "Light Red", "Light Magenta", "Yellow", "Bright White"};
constexpr const char* kBackgroundNames[8] = {"on Black", "on Blue",    "on Green", "on Cyan",
                                             "on Red",   "on Magenta", "on Brown", "on White"};

void PutAt(int column, int row, uint8_t ch) {
  ConGotoXY(column, row);
  ConPutChar(ch);
}

}  // namespace

const char* ColorName(int foreground) { return kColorNames[foreground & 15]; }
const char* BackgroundName(int background) { return kBackgroundNames[background & 7]; }

void ColorPicker(int* foreground, int* background, int left, int top, int textFg, int textBg, int frameFg, int frameBg,
                 const char* title) {
  // Six windows already open: nothing can be shown, the colours stay.
  if (WindowOpen(left, top, left + 35, top + 10, textFg, textBg, frameFg, frameBg, title, 1) != 0) return;
  ConClearWindow();
  uint8_t plain = ConGetAttribute();

  // The swatches: foreground colours along line 1, backgrounds in column 33.
  for (int colour = 0; colour < 16; ++colour) {
    ConSetColor(colour);
    PutAt(colour * 2 + 1, 1, 0xDB);
    ConPutChar(0xDB);
  }
  for (int colour = 0; colour < 8; ++colour) {
    ConSetColor(colour);
    PutAt(33, colour + 2, 0xDB);
  }

  int fg = *foreground & 15, bg = *background & 7;
  for (;;) {
    ConSetAttribute(plain);
    PutAt(fg * 2 + 1, 2, 24);  // arrow under the foreground swatch
    PutAt(32, bg + 2, 26);     // arrow beside the background swatch
    ConSetColor(fg);
    ConSetBackground(bg);
    ConGotoXY(2, 4);
    ConPrint("Use the arrow keys for color");
    ConGotoXY(2, 5);
    ConPrint("Press ENTER when finished");
    // Names are padded so that a shorter one covers a longer one.
    ConGotoXY(2, 7);
    ConPrint("Color : %-20s", ColorName(fg));
    ConGotoXY(10, 8);
    ConPrint("%-20s", BackgroundName(bg));

    uint16_t key = GetKey(0);
    ConSetAttribute(plain);
    PutAt(fg * 2 + 1, 2, ' ');
    PutAt(32, bg + 2, ' ');
    if (key == kKeyEscape || key == kKeyEnter || key == kKeyPadEnter) break;
    switch (key) {
      case kKeyRight:  // Right
        fg = (fg + 1) & 15;
        break;
      case kKeyLeft:  // Left
        fg = (fg + 15) & 15;
        break;
      case kKeyDown:  // Down
        bg = (bg + 1) & 7;
        break;
      case kKeyUp:  // Up
        bg = (bg + 7) & 7;
        break;
      default:
        continue;
    }
    *foreground = fg;
    *background = bg;
  }
  WindowClose();
}
