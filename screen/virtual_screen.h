// The virtual screen: the terminal area's cell buffer that the emulations
// write into and the screen thread copies to the display.  Writers mark a
// dirty byte range; VsFlush writes that range to the display in one call.
#pragma once

#include <cstdint>

#include "platform/event.h"

struct VirtualScreen {
  uint8_t* cells = nullptr;  // rows x 160 bytes: character, attribute
  int32_t size = 0;
  int32_t rows = 0;
  uint8_t attribute = 7;
  int32_t column = 1;  // 1..81
  int32_t row = 1;     // absolute, 1..rows
  int32_t regionTop = 1, regionBottom = 1;
  int32_t originMode = 0;
  int32_t autoWrap = 0;
  int32_t dirtyFirst = -1, dirtyLast = -1;
  int32_t shownColumn = -1, shownRow = -1;
  bool initialised = false;
};

extern VirtualScreen gVirtualScreen;

void VsInit(int rows);
void VsRelease();
void VsClear();
void VsGotoXY(int32_t column, int32_t row);
int32_t VsWhereX();
int32_t VsWhereY();
void VsPutString(const char* text);
// The same for a byte run that may hold NUL bytes (shown as glyphs).
void VsPutBytes(const uint8_t* bytes, int length);
void VsSetForeground(int colour);
void VsSetBackground(int colour);
void VsSetAttribute(uint8_t attribute);
uint8_t VsGetAttribute();
void VsSetAutoWrap(int on);
void VsSetRegion(int32_t top, int32_t bottom, int32_t origin);
void VsScrollUp(int32_t top, int32_t bottom, int32_t count);
void VsScrollDown(int32_t top, int32_t bottom, int32_t count);
void VsDeleteLines(int32_t count);
void VsInsertLines(int32_t count);
void VsDeleteChars(int32_t count);
void VsInsertChars(int32_t count);
void VsFlush();
bool VsPending();
void VsLock();
void VsUnlock();

// Posted whenever the buffer or the cursor changes, so the screen thread
// sleeps while nothing happens.
extern Signal gVsChanged;

// Where the receive backlog is read from for the flush-on-scroll rule
// (bytes waiting to be displayed); the core sets it to the port's count.
void VsSetBacklogSource(int32_t (*backlog)());
