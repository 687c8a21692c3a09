// The Zmodem frame layer: header and subpacket encoders, the escaping
// table, the ZDLE decoder (byte by byte, and for the Zmodem engine's
// subpackets whole runs between ZDLEs) and the header hunt with its garbage
// budget.
#include "transfer/zmodem_frames.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "transfer/cancel.h"
#include "transfer/zmodem_crc.h"

namespace {

// How the sender treats each byte: 0 bare, 1 escaped, 2 escaped only right
// after an '@' (so "@\r" cannot reach a modem as a command).  The Zmodem
// engine tests ZDLE, DLE, XON and XOFF with bit 7 cleared; the X/Ymodem
// engine's sender leaves 0x98 bare, and in control-escape mode escapes
// every byte with bits 5 and 6 clear, CR included.
enum class EscapeSet { Zmodem, XY, XYControl };
constexpr std::array<uint8_t, 256> MakeEscapeTable(EscapeSet set) {
  std::array<uint8_t, 256> table{};
  for (int b = 0; b < 256; ++b) {
    int low = b & 0x7F;
    if (set == EscapeSet::XYControl && (b & 0x60) == 0)
      table[b] = 1;
    else if (low == 0x10 || low == kXon || low == kXoff || b == ZDLE)
      table[b] = 1;
    else if (low == ZDLE)  // 0x98
      table[b] = set == EscapeSet::Zmodem ? 1 : 0;
    else if (low == 0x0D)
      table[b] = 2;
  }
  return table;
}
constexpr std::array<uint8_t, 256> kEscape = MakeEscapeTable(EscapeSet::Zmodem);
constexpr std::array<uint8_t, 256> kEscapeXY = MakeEscapeTable(EscapeSet::XY);
constexpr std::array<uint8_t, 256> kEscapeXYControl = MakeEscapeTable(EscapeSet::XYControl);
static_assert(kEscape[0x98] == 1 && kEscape[0x8D] == 2 && kEscape[0x00] == 0);
static_assert(kEscapeXY[0x98] == 0 && kEscapeXY[0x18] == 1 && kEscapeXY[0x93] == 1 && kEscapeXY[0x0D] == 2 &&
              kEscapeXY[0x01] == 0);
static_assert(kEscapeXYControl[0x98] == 1 && kEscapeXYControl[0x0D] == 1 && kEscapeXYControl[0x81] == 1 &&
              kEscapeXYControl[0x7F] == 0 && kEscapeXYControl[0x41] == 0);

const char kHexDigits[] = "0123456789abcdef";

const char* const kFrameNames[] = {
    "CANCELLED", "Carrier Lost", "TIMEOUT", "ERROR", "ZRQINIT", "ZRINIT", "ZSINIT", "ZACK", "ZFILE", "ZSKIP",
    "ZNAK", "ZABORT", "ZFIN", "ZRPOS", "ZDATA", "ZEOF", "ZFERR", "ZCRC", "ZCHALLENGE", "ZCOMPL",
    "ZCAN", "ZFREECNT", "ZCOMMAND", "ZSTDERR"};

}  // namespace

const char* ZFrameName(int type) {
  if (type < kZCancelled || type > ZSTDERR) return "UNKNOWN";
  return kFrameNames[type - kZCancelled];
}

uint32_t ZHeaderPosition(const uint8_t header[4]) {
  return static_cast<uint32_t>(header[0]) | static_cast<uint32_t>(header[1]) << 8 |
         static_cast<uint32_t>(header[2]) << 16 | static_cast<uint32_t>(header[3]) << 24;
}

void ZStorePosition(uint8_t header[4], uint32_t position) {
  for (int i = 0; i < 4; ++i) header[i] = static_cast<uint8_t>(position >> (8 * i));
}

ZFramer::ZFramer(ByteLink& link, ZUser user)
    : link_(link), user_(user), escape_(user == ZUser::XYEngine ? kEscapeXY.data() : kEscape.data()) {}

void ZFramer::SetControlEscape(bool on) {
  controlEscape_ = on && user_ == ZUser::XYEngine;
  if (user_ == ZUser::XYEngine) escape_ = controlEscape_ ? kEscapeXYControl.data() : kEscapeXY.data();
}

void ZFramer::PauseForReply(int ms) { link_.AwaitInput(ms); }

void ZFramer::DropStale() {
  if (link_.InputWaiting()) link_.FlushInput();
}

void ZFramer::Escape(uint8_t byte, std::string* out) {
  uint8_t escaped[2];
  uint8_t* end = EscapeInto(byte, escaped);
  out->append(reinterpret_cast<const char*>(escaped), static_cast<size_t>(end - escaped));
}

std::string ZHexHeaderText(int type, const uint8_t header[4]) {
  uint8_t body[5] = {static_cast<uint8_t>(type), header[0], header[1], header[2], header[3]};
  uint16_t crc = ZCrc16(body, 5);
  std::string out = {static_cast<char>(ZPAD), static_cast<char>(ZPAD), static_cast<char>(ZDLE),
                     static_cast<char>(ZHEX)};
  auto hex = [&out](uint8_t b) {
    out.push_back(kHexDigits[b >> 4]);
    out.push_back(kHexDigits[b & 15]);
  };
  for (uint8_t b : body) hex(b);
  hex(static_cast<uint8_t>(crc >> 8));
  hex(static_cast<uint8_t>(crc));
  out += "\r\n";
  if (type != ZFIN && type != ZACK) out.push_back(static_cast<char>(kXon));
  return out;
}

void ZFramer::SendHexHeader(int type, const uint8_t header[4]) {
  if (user_ == ZUser::XYEngine) DropStale();
  std::string out = ZHexHeaderText(type, header);
  link_.Write(reinterpret_cast<const uint8_t*>(out.data()), static_cast<int>(out.size()));
  lastSent_ = static_cast<uint8_t>(out.back());
}

void ZFramer::SendHexAt(int type, uint32_t position) {
  uint8_t header[4];
  ZStorePosition(header, position);
  SendHexHeader(type, header);
}

void ZFramer::SendBinaryAt(int type, uint32_t position) {
  uint8_t header[4];
  ZStorePosition(header, position);
  SendBinaryHeader(type, header);
}

void ZFramer::SendBinaryHeader(int type, const uint8_t header[4]) {
  if (user_ == ZUser::XYEngine && type != ZDATA) DropStale();
  uint8_t body[5] = {static_cast<uint8_t>(type), header[0], header[1], header[2], header[3]};
  std::string out = {static_cast<char>(ZPAD), static_cast<char>(ZDLE), static_cast<char>(crc32 ? ZBIN32 : ZBIN)};
  lastSent_ = out.back();
  for (uint8_t b : body) Escape(b, &out);
  if (crc32) {
    uint32_t crc = ~ZCrc32(body, 5);
    for (int i = 0; i < 4; ++i) Escape(static_cast<uint8_t>(crc >> (8 * i)), &out);
  } else {
    uint16_t crc = ZCrc16(body, 5);
    Escape(static_cast<uint8_t>(crc >> 8), &out);
    Escape(static_cast<uint8_t>(crc), &out);
  }
  // The Zmodem engine's ZDATA header and the streamed subpackets after it
  // may be gathered by the link; everything else goes out at once.
  if (user_ == ZUser::ZmodemEngine && type == ZDATA)
    link_.WriteStreamed(reinterpret_cast<const uint8_t*>(out.data()), static_cast<int>(out.size()));
  else
    link_.Write(reinterpret_cast<const uint8_t*>(out.data()), static_cast<int>(out.size()));
  // ZDATA and ZFILE are followed at once by their subpackets, which the
  // receiver reads before it answers anything: waiting there would only
  // delay the frame.  After the others the receiver's answer is all that
  // comes next.
  if (user_ == ZUser::XYEngine || type == ZDATA || type == ZFILE) return;
  PauseForReply(500);
}

uint8_t* ZFramer::EscapeInto(uint8_t byte, uint8_t* out) {
  uint8_t rule = escape_[byte];
  if (rule == 1 || (rule == 2 && (lastSent_ & 0x7F) == '@')) {
    *out++ = ZDLE;
    byte ^= 0x40;
  }
  *out++ = byte;
  lastSent_ = byte;
  return out;
}

void ZFramer::SendData(const uint8_t* data, int length, uint8_t frameEnd) {
  // The whole subpacket goes to the port in one write: the escaped data,
  // ZDLE and the frame end, the escaped check, and after ZCRCW an XON.
  size_t need = 2 * static_cast<size_t>(length > 0 ? length : 0) + 16;
  if (sendBuffer_.size() < need) sendBuffer_.resize(need);
  uint8_t* start = sendBuffer_.data();
  uint8_t* p = start;
  // EscapeInto's rule, with the table and the last byte sent kept local.
  const uint8_t* rules = escape_;
  uint8_t last = lastSent_;
  for (int i = 0; i < length; ++i) {
    uint8_t byte = data[i];
    uint8_t rule = rules[byte];
    if (rule != 0 && (rule == 1 || (last & 0x7F) == '@')) {
      *p++ = ZDLE;
      byte ^= 0x40;
    }
    *p++ = byte;
    last = byte;
  }
  *p++ = ZDLE;
  *p++ = frameEnd;
  lastSent_ = frameEnd;
  if (crc32) {
    uint32_t crc = ~ZCrc32Update(ZCrc32(data, static_cast<size_t>(length)), frameEnd);
    for (int i = 0; i < 4; ++i) p = EscapeInto(static_cast<uint8_t>(crc >> (8 * i)), p);
  } else {
    uint16_t crc = ZCrc16Update(ZCrc16(data, static_cast<size_t>(length)), frameEnd);
    p = EscapeInto(static_cast<uint8_t>(crc >> 8), p);
    p = EscapeInto(static_cast<uint8_t>(crc), p);
  }
  if (frameEnd == ZCRCW) *p++ = kXon;
  if (user_ == ZUser::ZmodemEngine && frameEnd == ZCRCG)
    link_.WriteStreamed(start, static_cast<int>(p - start));
  else
    link_.Write(start, static_cast<int>(p - start));
  if (frameEnd == ZCRCW && user_ == ZUser::ZmodemEngine) PauseForReply(500);
}

void ZFramer::SendCancel() { SendCancelSequence(link_, CancelSequence::Zmodem); }

void ZFramer::CountError(const std::string& text) {
  ++errorCount;
  link_.events().Error(text, errorCount);
  PollCancel(link_);
}

int ZFramer::ReadNoParity(int tenths) {
  for (;;) {
    int c = link_.ReadByte(tenths);
    if (c < 0) return c;
    c &= 0x7F;
    if (c == kXon || c == kXoff) continue;
    if (controlEscape_ && c < 0x20 && c != '\r' && c != '\n' && c != ZDLE) continue;
    return c;
  }
}

int ZFramer::ReadEscaped() {
  int c = link_.ReadByte(timeout);
  if (user_ == ZUser::XYEngine) {
    // Flow control bytes, and in control-escape mode every bare control
    // byte, are line noise here.
    while (c >= 0 && c != ZDLE &&
           ((c & 0x7F) == kXon || (c & 0x7F) == kXoff || (controlEscape_ && (c & 0x60) == 0)))
      c = link_.ReadByte(timeout);
  }
  if (c != ZDLE) return c;
  int dles = 1;
  for (;;) {
    c = link_.ReadByte(timeout);
    if (c < 0) return c;
    if (c != ZDLE) break;
    if (++dles >= 5) return kGotCan;
  }
  switch (c) {
    case ZCRCE:
    case ZCRCG:
    case ZCRCQ:
    case ZCRCW:
      return kGotFrameEnd | c;
    case ZRUB0:
      return 0x7F;
    case ZRUB1:
      return 0xFF;
    default:
      if ((c & 0x60) == 0x40) return c ^ 0x40;
      if (user_ == ZUser::XYEngine) CountError("Bad esc sequence");
      return kZError;
  }
}

int ZFramer::ReadHexPair() {
  int value = 0;
  for (int i = 0; i < 2; ++i) {
    int c = ReadNoParity(timeout);
    if (c < 0) return c;
    int digit = c - '0';
    if (digit > 9) digit = c - 87;
    if (digit < 0 || digit > 15) return kZError;
    value = value * 16 + digit;
  }
  return value;
}

int ZFramer::ReadBinaryHeader(uint8_t header[4], bool withCrc32) {
  uint8_t body[5];
  for (uint8_t& b : body) {
    int c = ReadEscaped();
    if (c == kGotCan) return ZCAN;
    if (c & ~0xFF) return c < 0 ? c : kZError;
    b = static_cast<uint8_t>(c);
  }
  int crcBytes = withCrc32 ? 4 : 2;
  uint8_t check[4];
  for (int i = 0; i < crcBytes; ++i) {
    int c = ReadEscaped();
    if (c == kGotCan) return ZCAN;
    if (c & ~0xFF) return c < 0 ? c : kZError;
    check[i] = static_cast<uint8_t>(c);
  }
  bool good = withCrc32 ? ZCrc32(check, 4, ZCrc32(body, 5)) == kZCrc32Residue
                        : ZCrc16(check, 2, ZCrc16(body, 5)) == 0;
  if (!good) {
    CountError(HeaderCrcText());
    return kZError;
  }
  std::memcpy(header, body + 1, 4);
  return body[0];
}

int ZFramer::ReadHexHeader(uint8_t header[4]) {
  uint8_t body[7];
  for (uint8_t& b : body) {
    int c = ReadHexPair();
    if (c < 0) return c;
    b = static_cast<uint8_t>(c);
  }
  if (ZCrc16(body, 7) != 0) {
    CountError(HeaderCrcText());
    return kZError;
  }
  if (ReadNoParity(1) == '\r') ReadNoParity(1);
  std::memcpy(header, body + 1, 4);
  return body[0];
}

// A stop met anywhere inside a read (the poll after an error line, the
// link's wait for bytes) makes the read's result kZCancelled, the cancel
// carried out once the read is over, so that the line is not used inside it.
int ZFramer::ReadHeader(uint8_t header[4]) {
  if (link_.cancelled()) return kZCancelled;
  return Settle(HuntHeader(header));
}

int ZFramer::ReadData(uint8_t* buffer, int max) {
  if (link_.cancelled()) return kZCancelled;
  return Settle(ReadSubpacket(buffer, max));
}

int ZFramer::Settle(int result) {
  if (link_.stopping()) PollCancel(link_);
  return link_.cancelled() ? kZCancelled : result;
}

int ZFramer::HuntHeader(uint8_t header[4]) {
  frameIndicator = 0;
  receivedType = 0;
  if (user_ == ZUser::ZmodemEngine) crc32 = false;
  int cans = 5;
  long garbage = 0;
  // One CAN seen: a second byte decides whether it was garbage.  Returns 0
  // to hunt on, 1 for garbage, or a final result.
  auto afterCan = [&]() -> int {
    if (--cans <= 0) return ZCAN;
    int c = ReadNoParity(1);
    if (c == kZTimeout) return 0;
    if (c == kZCancelled) return c;
    if (c == kCan) return --cans <= 0 ? ZCAN : 0;
    if (c == ZCRCW) return kZError;
    return 1;
  };
  enum class Step { Hunt, Pad, Indicator } step = Step::Hunt;
  for (;;) {
    if (step == Step::Hunt && user_ == ZUser::ZmodemEngine && link_.events().EscPressed()) {
      SendCancel();
      link_.events().Status("Cancelling transfer");
      return ZCAN;
    }
    int c = ReadNoParity(timeout);
    if (c == kZTimeout || c == kZCancelled) return c;
    bool isGarbage = false;
    if (c == kCan && step != Step::Pad) {
      int r = afterCan();
      if (r == 1)
        isGarbage = true;
      else if (r != 0)
        return r;
      else
        step = Step::Hunt;
    } else if (step == Step::Hunt) {
      if (c == ZPAD)  // 0xAA arrives here as ZPAD too
        step = Step::Pad;
      else
        isGarbage = true;
    } else if (step == Step::Pad) {
      if (c == ZPAD) continue;
      if (c == ZDLE)
        step = Step::Indicator;
      else
        isGarbage = true;
    } else {
      int result;
      if (c == ZBIN || c == ZBIN32)
        result = ReadBinaryHeader(header, c == ZBIN32);
      else if (c == ZHEX)
        result = ReadHexHeader(header);
      else if (c == ZCRCW)  // ZDLE 'k' ends a subpacket: this was no header
        return kZError;
      else {
        isGarbage = true;
        result = 0;
      }
      if (!isGarbage) {
        frameIndicator = c;
        if (result >= 0) {
          receivedType = result;
          receivedPosition = ZHeaderPosition(header);
        }
        return result;
      }
    }
    if (isGarbage) {
      ++garbage;
      if (user_ == ZUser::ZmodemEngine ? garbage > garbageBudget : garbage >= garbageBudget) {
        CountError("Too much garbage");
        return kZError;
      }
      cans = 5;
      step = Step::Hunt;
    }
  }
}

int ZFramer::ReadSubpacket(uint8_t* buffer, int max) {
  received = 0;
  bool with32 = frameIndicator == ZBIN32;
  // In the Zmodem engine only ZDLE means anything inside a subpacket: the
  // run of bytes the link already holds up to the next one is the data
  // itself and is copied whole.  The checks run over the data once the
  // frame end has come.
  const bool runs = user_ == ZUser::ZmodemEngine;
  for (;;) {
    if (runs) {
      size_t held = link_.HeldCount();
      size_t room = static_cast<size_t>(max - received);
      if (held > 0 && room > 0) {
        const uint8_t* from = link_.HeldData();
        size_t span = std::min(held, room);
        const void* dle = std::memchr(from, ZDLE, span);
        size_t run = dle ? static_cast<size_t>(static_cast<const uint8_t*>(dle) - from) : span;
        if (run > 0) {
          std::memcpy(buffer + received, from, run);
          received += static_cast<int>(run);
          link_.Skip(run);
          continue;
        }
      }
    }
    int c = ReadEscaped();
    if (c >= 0 && c <= 0xFF) {
      if (received >= max) {
        link_.events().Status("Long packet");
        return kZError;
      }
      buffer[received++] = static_cast<uint8_t>(c);
      continue;
    }
    if (c != kGotCan && c > 0xFF) {
      int frameEnd = c;
      uint8_t end = static_cast<uint8_t>(c & 0xFF);
      uint16_t crc16 = 0;
      uint32_t crc32reg = 0xFFFFFFFFu;
      if (with32)
        crc32reg = ZCrc32Update(ZCrc32(buffer, static_cast<size_t>(received)), end);
      else
        crc16 = ZCrc16Update(ZCrc16(buffer, static_cast<size_t>(received)), end);
      for (int i = 0; i < (with32 ? 4 : 2); ++i) {
        c = ReadEscaped();
        if (c < 0 || c > 0xFF) break;
        if (with32)
          crc32reg = ZCrc32Update(crc32reg, static_cast<uint8_t>(c));
        else
          crc16 = ZCrc16Update(crc16, static_cast<uint8_t>(c));
      }
      if (c >= 0 && c <= 0xFF) {
        if (with32 ? crc32reg != kZCrc32Residue : crc16 != 0) {
          CountError("CRC mismatch");
          return kZError;
        }
        if (with32) crc32 = true;
        return frameEnd;
      }
    }
    // A cancel, a time-out or a broken escape.
    if (c == kGotCan) {
      if (!with32) link_.events().Status("Got CANned");
      return ZCAN;
    }
    if (c == kZTimeout || c == kZCancelled) return c;
    link_.FlushInput();
    return c > 0xFF ? kZError : c;
  }
}
