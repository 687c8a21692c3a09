// The ANSI sequence collector: ESC starts a sequence, an ending byte closes
// it, and a sequence that does not fit the buffer is dropped whole.
#include "emulation/ansi_parser.h"

bool AnsiIsEndingByte(uint8_t b) {
  return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == ' ' || (b >= 9 && b <= 13);
}

void AnsiParserReset(AnsiParser& parser) { parser = AnsiParser{}; }

AnsiAction AnsiParserFeed(AnsiParser& parser, uint8_t raw) {
  switch (parser.state) {
    // Text: only a raw ESC starts a sequence; everything else is text.
    case AnsiParserState::Text:
      if (raw != 27) return AnsiAction::Text;
      parser.state = AnsiParserState::Collecting;
      parser.length = 0;
      [[fallthrough]];

    // Collecting: store the byte; an ending byte closes the sequence.
    case AnsiParserState::Collecting: {
      bool ending = AnsiIsEndingByte(raw);
      if (parser.length >= kAnsiMaxStored) {
        // No room left for this byte and the closing NUL: the sequence is
        // given up and the rest of it, up to its ending byte, dropped.
        if (ending) {
          parser.state = AnsiParserState::Text;
          return AnsiAction::Drop;
        }
        parser.state = AnsiParserState::Discarding;
        return AnsiAction::Collect;
      }
      parser.sequence[parser.length++] = static_cast<char>(raw);
      parser.sequence[parser.length] = '\0';
      if (!ending) return AnsiAction::Collect;
      parser.state = AnsiParserState::Text;
      return parser.length > 1 && parser.sequence[1] == '[' ? AnsiAction::Dispatch : AnsiAction::Ignore;
    }

    // Discarding: an over-long sequence runs on until its ending byte.
    case AnsiParserState::Discarding:
      if (!AnsiIsEndingByte(raw)) return AnsiAction::Collect;
      parser.state = AnsiParserState::Text;
      return AnsiAction::Drop;
  }
  return AnsiAction::Text;
}

int32_t AnsiReadNumber(const char* text) {
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  int32_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + (*text - '0');
    if (value > kAnsiParameterLimit) value = kAnsiParameterLimit;
  }
  return negative ? -value : value;
}

int32_t AnsiFirstNumber(const AnsiParser& p) { return p.length > 2 ? AnsiReadNumber(p.sequence + 2) : 0; }

int32_t AnsiLastNumber(const AnsiParser& p) {
  for (int i = p.length - 1; i >= 2; --i)
    if (p.sequence[i] == ';') return AnsiReadNumber(p.sequence + i + 1);
  return 0;
}

int AnsiSelector(const AnsiParser& p) {
  if (p.length <= 3) return 0;
  char c = AnsiBeforeFinal(p);
  return c == '1' ? 1 : c == '2' ? 2 : 0;
}
