// The command side of the virtual Hayes modem as plain logic: the AT command
// line collected byte by byte with its echo, the commands and S-registers,
// result texts in words or numbers, the dial string read into a target, and
// the watch for the escape sequence in data mode.  No descriptors, threads or
// clock of its own: the modem line feeds it bytes and the time.
//
// Result codes (V0 numbers): OK 0, CONNECT 1, RING 2, NO CARRIER 3, ERROR 4,
// NO DIALTONE 6, BUSY 7, NO ANSWER 8.  A connection at a speed of its own
// has the number of that speed: 1200 5, 2400 10, 4800 11, 9600 12, 7200 13,
// 12000 14, 14400 15, 19200 16, 38400 17, 57600 18, 115200 19; any other
// speed is CONNECT 1 in numbers and "CONNECT <speed>" in words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

enum class HayesResult : uint8_t {
  Ok = 0,
  Connect = 1,
  Ring = 2,
  NoCarrier = 3,
  Error = 4,
  NoDialtone = 6,
  Busy = 7,
  NoAnswer = 8,
};

// What a command line asks of the line beyond the texts it answers with.
enum class HayesAction : uint8_t {
  None,
  Dial,      // place a call to dialString; the line reports how it went
  GoOnline,  // back to the held connection (the CONNECT text is in the reply)
};

struct HayesReply {
  std::string text;         // for the terminal: the echo, then result texts
  bool hangUp = false;      // drop the held call (H, Z, or a dial replacing it)
  HayesAction action = HayesAction::None;
  std::string dialString;   // what followed D (and its T or P), blanks at the ends trimmed
};

// Where a dial string leads.  New kinds of target get a kind here and, when
// they are written with a prefix, a row in the scheme table of the source.
enum class DialKind : uint8_t {
  Invalid,
  Tcp,         // "host:port", "host" (port 23), "[v6]:port", "tcp:host[:port]", "telnet:host[:port]"
  UnixSocket,  // a path starting with '/' or '.'
  Ssh,         // "ssh:[user@]host[:port]", "ssh:[user@][v6][:port]": the system's ssh client on a pty
};

struct DialTarget {
  DialKind kind = DialKind::Invalid;
  std::string host;     // Tcp, Ssh: a name or a numeric address (IPv6 without brackets)
  uint16_t port = 0;    // Tcp, Ssh
  std::string user;     // Ssh: empty when none was given (the client's own choice)
  std::string path;     // UnixSocket
  // Tcp: the call speaks telnet ("telnet:host[:port]", or a host without a
  // port, which is the telnet port); "host:port" and "tcp:..." are raw.
  // UnixSocket: "telnet:/path" speaks telnet.
  bool telnet = false;
  // The line's character set: UTF-8 after a "utf8:" (or "utf-8:") prefix,
  // code page 437 after "cp437:"; without a prefix UTF-8 for ssh calls and
  // code page 437 for the rest.
  bool utf8 = false;
};

constexpr uint16_t kDialDefaultPort = 23;
constexpr uint16_t kDialSshPort = 22;

// An ssh dial string's names reach the client as arguments of their own, so
// they are held to what a user or host name can hold: the user to
// [A-Za-z0-9._-], the host to [A-Za-z0-9.-] or an IPv6 address (bare, or in
// brackets before a port), neither empty nor starting with '-' (which the
// client would take as an option).  Anything else is no target.

DialTarget HayesParseDialString(std::string_view dial);

constexpr int kHayesRegisterCount = 13;  // S0 to S12
constexpr size_t kHayesLineMax = 255;     // characters after "AT"; a longer line is an ERROR
constexpr char kHayesIdentity[] = "Kestrune virtual modem";

class HayesCommands {
 public:
  // name: what ATI1 tells, the setting that made the modem ("modem" or "modem:NAME").
  explicit HayesCommands(std::string name = "modem");

  // One byte from the terminal in command mode: its echo (E1) and, when it
  // ends a command line (S3) or is the "/" of "A/", the line's results and
  // what it asks for.
  HayesReply Feed(uint8_t byte);

  // A result of the line's own (the outcome of a dial, a dropped call),
  // formatted as the settings say (Q, V, X, S3, S4); "" when quiet.
  std::string ResultText(HayesResult result) const;

  // The speed told with CONNECT (the port driver's line speed).
  void SetLineSpeed(int32_t bitsPerSecond) { speed_ = bitsPerSecond; }
  int32_t LineSpeed() const { return speed_; }
  // Whether a connection is held in command mode (ATO returns to it).
  void SetConnectionHeld(bool held) { connectionHeld_ = held; }

  // &F and Z: the factory settings (the name, speed and last line stay).
  void Reset();

  int Register(int n) const { return n >= 0 && n < kHayesRegisterCount ? registers_[n] : -1; }
  bool EchoOn() const { return echo_; }
  bool Verbose() const { return verbose_; }
  bool Quiet() const { return quiet_; }
  int ResultLevel() const { return resultLevel_; }  // X0..X4
  int DtrMode() const { return dtrMode_; }          // &D0..&D3

  // The settings the line acts on, from the S-registers.
  uint8_t EscapeChar() const { return static_cast<uint8_t>(registers_[2]); }  // above 127: no escape
  int GuardMs() const { return registers_[12] * 20; }                          // S12 in fiftieths
  int CarrierWaitMs() const { return registers_[7] * 1000; }                   // S7 in seconds

 private:
  enum class Collect : uint8_t { Idle, SawA, Line };
  void ExecuteLine(const std::string& line, HayesReply* reply);
  std::string InfoText(std::string_view text) const;
  int ConnectNumber() const;

  std::string name_;
  int32_t speed_ = 0;
  bool connectionHeld_ = false;

  Collect collect_ = Collect::Idle;
  std::string line_;
  std::string lastLine_;

  bool echo_ = true, verbose_ = true, quiet_ = false;
  int resultLevel_ = 4, dtrMode_ = 2;
  int currentRegister_ = 0;
  int registers_[kHayesRegisterCount] = {};
};

// Watches what the terminal sends in data mode for the escape sequence: a
// guard time of silence, three escape characters each within the guard time
// of the one before, and a guard time of silence again.  The silence before
// is measured to one tick of S12 (1/50 s), since the sender's pause and our
// clock each round.  A guard time of 0 takes three escape characters alone.
class HayesEscapeWatch {
 public:
  // Data mode starts: the silence before the first escape counts from here.
  void Start(uint32_t nowMs);
  void Data(const uint8_t* data, size_t length, uint32_t nowMs, uint8_t escapeChar, int guardMs);
  // Milliseconds until the escape takes effect: 0 when due, -1 when none is
  // pending.
  int Pending(uint32_t nowMs, int guardMs) const;

 private:
  uint32_t last_ = 0;
  int count_ = 0;
};
