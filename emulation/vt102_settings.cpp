// The VT-102 settings: their start values and the text file VT102.EMU.
//
// The file is one line of 96 numbers (the eight switches each followed by a
// space, the eight colours separated by spaces, the 80 tab stops each
// preceded by two spaces), a line feed and the answerback text.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "emulation/vt102.h"
#include "platform/file_names.h"
#include "platform/file_save.h"

Vt102Settings gVt102Settings;

namespace {

constexpr const char* kSettingsFile = "VT102.EMU";
constexpr int kNumberCount = 16 + kVt102Columns;

// The 16 numbered fields in file order.
int16_t* NumberField(Vt102Settings* s, int index) {
  int16_t* fields[16] = {&s->bsIsDel,     &s->scrollEndOfLine, &s->destructiveBs, &s->keypadApplication,
                         &s->pfKeys,      &s->cursorKeysApplication, &s->answerbackOn, &s->commandPacing,
                         &s->normalFg,    &s->normalBg,        &s->boldFg,        &s->boldBg,
                         &s->reverseFg,   &s->reverseBg,       &s->underlineFg,   &s->underlineBg};
  return index < 16 ? fields[index] : &s->tabStops[index - 16];
}

}  // namespace

void Vt102StandardTabs(Vt102Settings* settings, bool withLast) {
  std::memset(settings->tabStops, 0, sizeof settings->tabStops);
  for (int column = 9; column <= 73; column += 8) settings->tabStops[column - 1] = 1;
  if (withLast) settings->tabStops[kVt102Columns - 1] = 1;
}

void Vt102SetDefaults(Vt102Settings* settings) {
  *settings = Vt102Settings{};
  Vt102StandardTabs(settings, true);
  std::snprintf(settings->answerback, sizeof settings->answerback, "%s", "Kestrune 2.1");
}

std::string Vt102SettingsText(const Vt102Settings& settings) {
  Vt102Settings s = settings;
  std::string text;
  char number[16];
  for (int i = 0; i < 8; ++i) {
    std::snprintf(number, sizeof number, "%hd ", *NumberField(&s, i));
    text += number;
  }
  for (int i = 8; i < 16; ++i) {
    std::snprintf(number, sizeof number, i == 8 ? "%hd" : " %hd", *NumberField(&s, i));
    text += number;
  }
  for (int i = 16; i < kNumberCount; ++i) {
    std::snprintf(number, sizeof number, "  %hd", *NumberField(&s, i));
    text += number;
  }
  text += '\n';
  text.append(s.answerback, strnlen(s.answerback, sizeof s.answerback));
  return text;
}

bool Vt102SettingsParse(const std::string& text, Vt102Settings* settings) {
  Vt102Settings s = *settings;
  std::istringstream in(text);
  for (int i = 0; i < kNumberCount; ++i) {
    long value;
    if (!(in >> value)) return false;
    *NumberField(&s, i) = static_cast<int16_t>(value);
  }
  // The rest of the number line, then the answerback up to the line's end.
  std::string rest;
  std::getline(in, rest);
  std::string answerback;
  std::getline(in, answerback);
  if (!answerback.empty() && answerback.back() == '\r') answerback.pop_back();
  std::memset(s.answerback, 0, sizeof s.answerback);
  std::memcpy(s.answerback, answerback.data(), std::min(answerback.size(), sizeof s.answerback - 1));
  *settings = s;
  return true;
}

bool Vt102SettingsLoad(Vt102Settings* settings) {
  std::FILE* file = std::fopen(FindFileNoCase("", kSettingsFile).c_str(), "rb");
  if (!file) return false;
  // A read error (a directory of that name) leaves the text short.
  std::string text;
  char chunk[512];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, n);
  std::fclose(file);
  return Vt102SettingsParse(text, settings);
}

bool Vt102SettingsSave(const Vt102Settings& settings) {
  return FileSaveWhole(FindFileNoCase("", kSettingsFile), Vt102SettingsText(settings)) == 0;
}
