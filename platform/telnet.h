// Telnet (RFC 854/855) as plain logic for the client end of a connection:
// the command and option negotiation of the network stream, IAC doubling in
// both directions, and the CR NUL / CR LF rules of the non-binary mode.  No
// descriptors or threads: the virtual modem's thread owns one codec per
// telnet call and moves the bytes.
//
// Options: BINARY (856) both ways, ECHO (857) and SUPPRESS-GO-AHEAD (858)
// from the far side, TERMINAL-TYPE (1091) and NAWS (1073) from us; every
// other option is refused (DONT / WONT).  Each side of each option follows
// the state machine of RFC 1143 (NO, YES, WANTNO, WANTYES), so a request is
// answered once and an answer is never answered.  A peer that keeps
// toggling an option is answered a bounded number of times; after that the
// option stays off and its commands are passed over.  Subnegotiations are
// kept up to kTelnetSubnegotiationMax bytes; a longer one is dropped whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace telnet {
constexpr uint8_t kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251;
constexpr uint8_t kSb = 250, kGa = 249, kEl = 248, kEc = 247, kAyt = 246, kAo = 245, kIp = 244, kBrk = 243;
constexpr uint8_t kDm = 242, kNop = 241, kSe = 240;
constexpr uint8_t kBinary = 0, kEcho = 1, kSga = 3, kTtype = 24, kNaws = 31;
constexpr uint8_t kTtypeIs = 0, kTtypeSend = 1;
}  // namespace telnet

constexpr size_t kTelnetSubnegotiationMax = 512;
// Replies (answers and subnegotiations we send) to one option in one call.
constexpr int kTelnetRepliesPerOption = 16;
// Characters of the terminal type told to the far side.
constexpr size_t kTelnetTerminalTypeMax = 40;

class TelnetCodec {
 public:
  // type: the terminal type told on request (TERMINAL-TYPE); columns and
  // rows: the window size told with NAWS.
  explicit TelnetCodec(std::string_view terminalType = "ansi", int columns = 80, int rows = 24);
  // The server end of a connection (the local host): offers WILL ECHO,
  // WILL SGA and BINARY both ways, asks DO TERMINAL-TYPE and DO NAWS, asks
  // for the terminal type once the client agrees, and keeps what the client
  // tells (PeerTerminalType, PeerColumns, PeerRows).  Refuses the rest.
  static TelnetCodec Server();

  // What a client offers as the call starts: DO SGA, DO and WILL BINARY,
  // WILL TERMINAL-TYPE and WILL NAWS (a server: see Server).
  std::string Start();

  // Bytes from the network: the data for the line is appended to *out (its
  // count returned), answers and subnegotiations for the network to
  // *replies.  Any split of the stream across calls gives the same result.
  size_t FromNetwork(const uint8_t* data, size_t length, std::string* out, std::string* replies);

  // Bytes for the network from the line, appended to *out: IAC doubled and,
  // while we do not send in binary, a CR not followed by LF in the same
  // call sent as CR NUL.
  void ToNetwork(const uint8_t* data, size_t length, std::string* out);

  // A new terminal type or window size.  Returns what to send now: a NAWS
  // report when NAWS is agreed and the size changed, "" otherwise.
  std::string SetTerminal(std::string_view terminalType, int columns, int rows);

  // Whether an option is on: `local` for what we do (WILL), otherwise what
  // the far side does.
  bool Enabled(uint8_t option, bool local) const;

  // A server's view of its client: the terminal type it told (lower case,
  // "" until told), its window size (0 x 0 until told), and a count that
  // changes with each report.
  const std::string& PeerTerminalType() const { return type_; }
  int PeerColumns() const { return columns_; }
  int PeerRows() const { return rows_; }
  uint32_t PeerChanges() const { return peerChanges_; }

  // Memory the codec holds for a subnegotiation being read (bounded by
  // kTelnetSubnegotiationMax whatever the peer sends).
  size_t HeldBytes() const { return sb_.capacity(); }

 private:
  enum class State : uint8_t { No, Yes, WantNo, WantYes };
  enum class Parse : uint8_t { Data, Iac, Verb, SbData, SbIac };

  void Command(uint8_t verb, uint8_t option, std::string* replies);
  void EndSubnegotiation(std::string* replies);
  bool Agreeable(uint8_t option, bool local) const;
  // Counts a reply for an option; false once its budget is spent.
  bool Budget(uint8_t option);
  void Send(uint8_t verb, uint8_t option, std::string* out);
  void AppendNaws(std::string* out) const;
  void AppendTerminalType(std::string* out) const;
  bool BinaryIn() const { return him_[telnet::kBinary] == State::Yes; }
  bool BinaryOut() const { return us_[telnet::kBinary] == State::Yes; }

  // The client: what it tells; the server: what it was told.
  std::string type_;
  int columns_, rows_;
  bool server_ = false;
  bool ttypeAsked_ = false;
  uint32_t peerChanges_ = 0;

  State us_[256] = {};
  State him_[256] = {};
  uint8_t replies_[256] = {};

  Parse parse_ = Parse::Data;
  uint8_t verb_ = 0;
  bool crSeen_ = false;  // the last data byte was a CR (non-binary receiving)
  std::string sb_;       // the subnegotiation being read (option byte first)
  bool sbOverflow_ = false;
};
