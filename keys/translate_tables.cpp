// The translate tables in memory.
#include "keys/translate_tables.h"

uint16_t InXlate[256];
uint16_t OutXlate[256];

void XlateSetIdentity() {
  for (int i = 0; i < 256; ++i) InXlate[i] = OutXlate[i] = static_cast<uint16_t>(i);
}
