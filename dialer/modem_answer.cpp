// What the modem's answer line means: busy, connected, unable to connect or
// an error, judged against the configured response strings, and the speed a
// connection announces.
#include <cctype>
#include <cstring>
#include <string>

#include "config/config.h"
#include "dialer/dialer.h"

namespace {

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Upper-cases a configured response string in place (the configuration keeps
// the upper-case form) and returns it.
std::string UpperField(char* field, size_t size) {
  for (size_t i = 0; i < size && field[i] != '\0'; ++i)
    field[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(field[i])));
  return ConfigText(field, size);
}
#define UPPER_FIELD(field) UpperField(field, sizeof(field))

bool Contains(const std::string& line, const std::string& part) { return line.find(part) != std::string::npos; }

}  // namespace

AnswerMatch MatchAnswer(const std::string& answer, const std::string& entryName) {
  ModemBlock& modem = gConfig.Modem;
  const std::string line = Upper(answer);
  const std::string connect = UPPER_FIELD(modem.ConnectMessage);
  const std::string noConnect[] = {UPPER_FIELD(modem.NoConnect1), UPPER_FIELD(modem.NoConnect2),
                                   UPPER_FIELD(modem.NoConnect3), UPPER_FIELD(modem.NoConnect4)};
  const std::string error = UPPER_FIELD(modem.ModemError);

  AnswerMatch match;
  // An empty configured string is contained in every line, so it matches.
  if (Contains(line, "BUSY")) {
    match.kind = AnswerKind::Busy;
    match.message = entryName + " was busy";
    return match;
  }
  if (Contains(line, connect)) {
    match.kind = AnswerKind::Connect;
    return match;
  }
  for (const std::string& text : noConnect) {
    if (Contains(line, text)) {
      match.kind = AnswerKind::NoConnect;
      match.message = "Unable to connect to " + entryName + ": " + text;
      return match;
    }
  }
  if (Contains(line, error)) {
    match.kind = AnswerKind::Error;
    match.message = "Error response : " + error;
  }
  return match;
}

int32_t ConnectSpeedFromAnswer(const std::string& line, int32_t entrySpeed) {
  static constexpr struct {
    const char* text;
    int32_t speed;
  } kSpeeds[] = {{"1200", 1200},   {"2400", 2400},   {"4800", 4800},   {"9600", 9600},
                 {"14400", 14400}, {"19200", 19200}, {"38400", 38400}, {"115200", 115200}};
  int32_t speed = entrySpeed;
  // Tested in this order; the last one the line holds wins.
  for (const auto& s : kSpeeds)
    if (Contains(line, s.text)) speed = s.speed;
  return speed;
}
