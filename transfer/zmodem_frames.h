// The Zmodem frame layer: frame types and special characters, and ZFramer,
// which holds one transfer's framing state and sends and reads, over a byte
// link, hex and binary headers, data subpackets, escaped bytes and the
// cancel sequence.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "transfer/byte_link.h"

// Frame types.
enum : int {
  ZRQINIT = 0, ZRINIT = 1, ZSINIT = 2, ZACK = 3, ZFILE = 4, ZSKIP = 5, ZNAK = 6, ZABORT = 7,
  ZFIN = 8, ZRPOS = 9, ZDATA = 10, ZEOF = 11, ZFERR = 12, ZCRC = 13, ZCHALLENGE = 14,
  ZCOMPL = 15, ZCAN = 16, ZFREECNT = 17, ZCOMMAND = 18, ZSTDERR = 19,
};

// Reader results below zero.  Once the watchdog has cancelled the transfer
// every read gives kZCancelled.
constexpr int kZCancelled = kLinkCancelled;
constexpr int kZCarrierLost = -3;
constexpr int kZTimeout = kLinkTimeout;
constexpr int kZError = -1;

// Special characters.
constexpr uint8_t ZPAD = '*';
constexpr uint8_t ZDLE = 0x18;
constexpr uint8_t ZBIN = 'A';
constexpr uint8_t ZHEX = 'B';
constexpr uint8_t ZBIN32 = 'C';
constexpr uint8_t ZCRCE = 'h';
constexpr uint8_t ZCRCG = 'i';
constexpr uint8_t ZCRCQ = 'j';
constexpr uint8_t ZCRCW = 'k';
constexpr uint8_t ZRUB0 = 'l';
constexpr uint8_t ZRUB1 = 'm';
constexpr uint8_t kXon = 0x11;
constexpr uint8_t kXoff = 0x13;
constexpr uint8_t kCan = 0x18;

// Internal reader values above any data byte: a frame end comes back as its
// character plus 256, five ZDLEs in a row as kGotCan.
constexpr int kGotFrameEnd = 0x100;
constexpr int kGotCrcE = kGotFrameEnd | ZCRCE;
constexpr int kGotCrcG = kGotFrameEnd | ZCRCG;
constexpr int kGotCrcQ = kGotFrameEnd | ZCRCQ;
constexpr int kGotCrcW = kGotFrameEnd | ZCRCW;
constexpr int kGotCan = kGotFrameEnd | kCan;

// Flag bits.
constexpr uint8_t CANFDX = 0x01, CANOVIO = 0x02, CANBRK = 0x04, CANFC32 = 0x20, ESCCTL = 0x40;
constexpr uint8_t ZCRESUM = 3;
// Header byte positions: ZP0..ZP3 little-endian; ZF0 is the fourth byte.
constexpr int ZP0 = 0, ZP1 = 1, ZP2 = 2, ZP3 = 3, ZF0 = 3;

constexpr int kZMaxSubpacket = 1024;

// The name of a frame type or negative reader result ("ZRINIT", "TIMEOUT").
const char* ZFrameName(int type);

// A hex header as it goes on the line, line end (and XON) included.
std::string ZHexHeaderText(int type, const uint8_t header[4]);

uint32_t ZHeaderPosition(const uint8_t header[4]);
void ZStorePosition(uint8_t header[4], uint32_t position);

// The two users of the frame layer differ in a few values: the Zmodem
// engine, and the Zmodem sender inside the X/Ymodem engine (XYEngine), which
// leaves 0x98 bare unless control-escape mode is on, escapes every control
// byte in that mode, drops the waiting received bytes where the Zmodem
// engine pauses, and names its header and escape errors differently.
enum class ZUser { ZmodemEngine, XYEngine };

// One transfer's framing state and operations.
class ZFramer {
 public:
  explicit ZFramer(ByteLink& link, ZUser user = ZUser::ZmodemEngine);

  ByteLink& link() { return link_; }

  void SendHexHeader(int type, const uint8_t header[4]);
  // The same two with the four header bytes holding a position.
  void SendHexAt(int type, uint32_t position = 0);
  void SendBinaryAt(int type, uint32_t position = 0);
  // CRC-16 or CRC-32 as crc32 says.  The Zmodem engine waits up to 500 ms
  // after every type but ZDATA and ZFILE for the receiver's answer to start
  // to arrive (ZDATA and ZFILE have their subpackets follow at once, and the
  // receiver answers only those); the X/Ymodem engine drops the received
  // bytes waiting before such a header (and before every hex header).
  void SendBinaryHeader(int type, const uint8_t header[4]);
  // A data subpacket; after ZCRCW an XON and, in the Zmodem engine, a pause
  // of up to 500 ms that ends when the receiver's answer starts to arrive.
  void SendData(const uint8_t* data, int length, uint8_t frameEnd);
  // The header hunt: a frame type, or kZError, kZTimeout, ZCAN,
  // kZCancelled.
  int ReadHeader(uint8_t header[4]);
  // A frame end (kGotCrcE..kGotCrcW) with the bytes in `received`, or
  // kZError, kZTimeout, ZCAN, kZCancelled.
  int ReadData(uint8_t* buffer, int max);
  int ReadByte(int tenths) { return link_.ReadByte(tenths); }
  // The ZDLE decoder: a byte, a frame end, kGotCan, kZError, kZTimeout or
  // kZCancelled.
  int ReadEscaped();
  // The Zmodem cancel sequence (transfer/cancel.h).
  void SendCancel();
  // Counts an error, shows it in the error line and asks the watchdog:
  // afterwards link().cancelled() tells whether the transfer goes on.
  void CountError(const std::string& text);
  // Appends one byte through the escaping rule.
  void Escape(uint8_t byte, std::string* out);
  // Waits up to ms for the far side's answer: ends as soon as a byte waits.
  void PauseForReply(int ms);
  ZUser user() const { return user_; }
  // Control-escape mode of the X/Ymodem engine's sender (ESCCTL in the
  // receiver's ZRINIT): every control byte goes out escaped and bare ones
  // received are skipped.
  void SetControlEscape(bool on);
  bool controlEscape() const { return controlEscape_; }

  int timeout = 100;            // tenths, for header and data reads
  // Bytes outside a header before the hunt fails: the Zmodem engine fails
  // on the byte that exceeds the budget, the X/Ymodem engine on the one that
  // reaches it.
  long garbageBudget = 76800;
  bool crc32 = false;
  int frameIndicator = 0;       // ZBIN, ZHEX or ZBIN32 of the last header
  int receivedType = 0;
  uint32_t receivedPosition = 0;
  int received = 0;             // bytes of the last data subpacket
  int errorCount = 0;

 private:
  int HuntHeader(uint8_t header[4]);
  int ReadSubpacket(uint8_t* buffer, int max);
  // A read's result, or kZCancelled once the stop met in the read has been
  // carried out.
  int Settle(int result);
  int ReadNoParity(int tenths);
  int ReadHexPair();
  int ReadBinaryHeader(uint8_t header[4], bool withCrc32);
  int ReadHexHeader(uint8_t header[4]);
  // Escape into a buffer with room for two bytes; returns the new end.
  uint8_t* EscapeInto(uint8_t byte, uint8_t* out);

  // The received bytes are dropped before a frame goes out (X/Ymodem
  // engine): stale bytes, never an answer to the frame itself.
  void DropStale();
  const char* HeaderCrcText() const { return user_ == ZUser::XYEngine ? "Bad header CRC" : "CRC mismatch"; }

  ByteLink& link_;
  ZUser user_;
  bool controlEscape_ = false;
  const uint8_t* escape_;  // the escaping rule in force, per byte
  uint8_t lastSent_ = 0;
  std::vector<uint8_t> sendBuffer_;
};
