// The input and output translate tables: a received byte b is shown as the
// low byte of InXlate[b]; a typed character c is sent as OutXlate[c], and an
// entry of 0 means the character is not sent.
#pragma once

#include <cstdint>

extern uint16_t InXlate[256];
extern uint16_t OutXlate[256];

// Both tables map every character to itself.
void XlateSetIdentity();
