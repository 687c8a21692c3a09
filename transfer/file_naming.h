// Names of received files: the name taken from the sender's file
// information (kept inside the download directory), the squeeze for
// volumes that refuse long names, and new names for duplicates built from
// the user's pattern.
#pragma once

#include <string>

// The sender's name reduced to a plain file name: everything up to the last
// ':' or '\' goes, then any directory part ('/', "..", a leading '/'); a
// name that is empty, "." or ".." after that becomes "unnamed".
std::string ZReceivedFileName(const std::string& sent);

// True when the download directory takes a 16-character name with a blank
// (the probe file is created, closed and deleted); false on a FAT volume.
bool LongNamesAllowed(const std::string& dir);

// Squeezes a name into the 8.3 shape: position 8 becomes '.', blanks become
// '_', and the name ends three characters after its first '.'.
std::string FatSqueezeName(std::string name);

// One new name from the pattern (%f, %e, %w, %n, %%, with an optional
// one-digit width); *counter is the %n value, raised after each use up to
// 999.
std::string RenameByPattern(const std::string& pattern, const std::string& name, int* counter);

// Free bytes on the volume that holds dir (0 when unknown).
long long FreeDiskBytes(const std::string& dir);
