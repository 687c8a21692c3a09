// The input and output translate tables: a received byte b is shown as the
// low byte of InXlate[b]; a typed character c is sent as OutXlate[c], and an
// entry of 0 means the character is not sent.  Both live in the translate
// table file (gConfig.Options.XlateFile, "KR.XLT" when empty): 1,024 bytes,
// the input table at offset 0 and the output table at offset 512, each entry
// an unsigned 16-bit little-endian value.
#pragma once

#include <cstdint>
#include <string>

extern uint16_t InXlate[256];
extern uint16_t OutXlate[256];

constexpr int kXlateInput = 0;
constexpr int kXlateOutput = 1;
constexpr int kXlateEntries = 256;

// Both tables map every character to itself.
void XlateSetIdentity();

// The configured file as found on disk (any case) or as it would be created.
std::string XlateFilePath();
// When no file exists, writes a new one with identity tables.  When it cannot
// be created the failure is shown and false returned; a write error ends the
// program with exit code 1.
bool XlateCreateFile();
// Reads one table (creating the file first when missing).  Entries the file
// cannot supply are the identity.
void XlateLoadTable(int which, uint16_t* table);
// Writes one table into its half of the file; the other half is untouched.
bool XlateSaveTable(const uint16_t* table, int which);
// Loads both live tables (start-up, after the configuration menus, after the
// key and translate table commands, when XlateFile changes).
void XlateLoadBoth();
// Backspace sends DEL (127) or BS (8): sets output entry 8 and writes the
// output table to the file.
void XlateSetBackspaceIsDel(bool on);
