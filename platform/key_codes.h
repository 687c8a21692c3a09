// Key codes as the keyboard layer delivers them: scan code in the high
// byte, character in the low byte (0 for keys without a character).  Every
// screen, menu and emulation names keys through this one list.
#pragma once

#include <cstdint>

constexpr uint16_t kKeyEscape = 0x011B;
constexpr uint16_t kKeyBackspace = 0x0E08;
constexpr uint16_t kKeyTab = 0x0F09;
constexpr uint16_t kKeyEnter = 0x1C0D;
constexpr uint16_t kKeyPadEnter = 0xE00D;

constexpr uint16_t kKeyHome = 0x4700;
constexpr uint16_t kKeyUp = 0x4800;
constexpr uint16_t kKeyPgUp = 0x4900;
constexpr uint16_t kKeyLeft = 0x4B00;
constexpr uint16_t kKeyRight = 0x4D00;
constexpr uint16_t kKeyEnd = 0x4F00;
constexpr uint16_t kKeyDown = 0x5000;
constexpr uint16_t kKeyPgDn = 0x5100;
constexpr uint16_t kKeyDelete = 0x5300;

constexpr uint16_t kKeyCtrlPgDn = 0x7600;
constexpr uint16_t kKeyCtrlHome = 0x7700;
constexpr uint16_t kKeyCtrlPgUp = 0x8400;

constexpr uint16_t kKeyF1 = 0x3B00;
constexpr uint16_t kKeyAltS = 0x1F00;
constexpr uint16_t kKeyAltC = 0x2E00;
constexpr uint16_t kKeyAltMinus = 0x8200;
