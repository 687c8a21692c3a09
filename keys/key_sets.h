// The five built-in key sets: default macro texts for the keys, imitating the
// keyboards users know.  A set is applied to every record of the macro file
// when a new file is made and when the user switches sets on the help screen.
#pragma once

#include <cstdint>

constexpr int kKeySetCount = 5;
// Set numbers, in the order of the key-set choice menu.
constexpr int kKeySetKestrune = 0;
constexpr int kKeySetProcomm = 1;
constexpr int kKeySetQmodem = 2;
constexpr int kKeySetTelix = 3;
constexpr int kKeySetBoyan = 4;

// The macro text that set (0..4) gives the key code; "" when it binds nothing
// (and for a set number out of range).
const char* KeySetBinding(uint16_t code, int set);

// The name the choice menu shows for the set ("Kestrune", "Procomm+", ...).
const char* KeySetName(int set);
