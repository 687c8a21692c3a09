// A table of the configuration record's named fields (offset, type, size),
// used to read and set fields by name (the krcfg tool, scripts, tests).
#pragma once

#include <cstddef>
#include <string>

enum class FieldType { I16, I32, U8, Text };

struct ConfigField {
  const char* name;
  size_t offset;
  FieldType type;
  size_t size;  // bytes; for arrays of i16, the whole array
};

// Every named field, in record order.
const ConfigField* ConfigFieldsBegin();
const ConfigField* ConfigFieldsEnd();
// Looks a field up by name, ignoring case; null when unknown.
const ConfigField* ConfigFieldFind(const std::string& name);

// Reads a field of gConfig as text (numbers in decimal; arrays comma-separated).
std::string ConfigFieldGet(const ConfigField& field);
// Sets a field of gConfig from text; false when the value does not fit.
bool ConfigFieldSet(const ConfigField& field, const std::string& value);
