// Paths of the files the key subsystem owns (macro, help and translate table
// files): found without regard to letter case, created in upper case.
#pragma once

#include <string>

// The path of an existing file matching `configured` in its directory
// ignoring case, else the directory with the base name upper-cased.
std::string KeysOwnedFilePath(const std::string& configured);

// As KeysOwnedFilePath, for the configured name with its extension replaced
// by `extension` (".MHF").
std::string KeysOwnedFileWithExtension(const std::string& configured, const char* extension);

// True when a file matching the configured name exists (any case).
bool KeysOwnedFileExists(const std::string& configured);
