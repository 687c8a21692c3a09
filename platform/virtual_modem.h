// The virtual Hayes modem: a line kind beside the serial and socket lines.
// COMn set to "modem" (or "modem:NAME") is a modem inside the program that
// takes AT commands and dials systems on the network, so the dialer, the
// phone book and the modem strings work with them.
//
// Opening gives the port driver one end of a socket pair, used like any line
// descriptor.  A modem thread of its own holds the other end and all the
// modem's state: in command mode it answers AT commands; a dial connects to
// "host:port" (raw TCP), "tcp:host[:port]" (raw TCP), "telnet:host[:port]"
// or "host" alone (telnet, port 23 unless given), a Unix socket path ('/'
// or '.' first; "telnet:PATH" speaks telnet), or "ssh:[user@]host[:port]" (the system's ssh client, or
// the program KRTERM_SSH names, on a pseudo-terminal of its own, port 22
// unless given); online it relays bytes both ways until the escape ("+++"
// between guard times), ATH, a DTR drop or the far side closing (for ssh,
// the client ending).  A telnet call relays through the telnet codec
// (platform/telnet.h): every byte value passes, and the far side is told the
// terminal type and window size set with VirtualModemSetTerminal.  An ssh
// call's terminal has that type in TERM and that size, changed during the
// call as the setting changes; the hang-up sends the client SIGHUP, then
// SIGKILL after a second, and reaps it.  Its dial is CONNECT as soon as the
// client runs (a password question is part of the call), NO CARRIER when
// there is no client to run.
//
// A "utf8:" or "cp437:" before the number sets the call's line character
// set (LineUtf8); without it ssh calls are UTF-8, the others code page 437.
//
// Dial outcomes: connected, "CONNECT <speed>" with the speed the port driver
// set; refused, BUSY; no answer within S7 seconds, NO ANSWER; an unknown
// host, an unreachable one or any other failure, NO CARRIER.  Any byte but a
// line feed arriving while a dial is under way abandons it with NO CARRIER.
//
// While a plain call (not telnet) is online, the modem lends the call's
// connection to the port driver: the far side's bytes are read straight
// from it (Read), and typed bytes written straight to it (Write), instead of
// being copied through the modem thread.  The modem takes it back before it
// says anything more, so its texts always follow the bytes received before
// them; it still watches typed bytes for the escape.
//
// Other threads reach the modem only through the socket pair and the calls
// below (atomics, a handshake for the DTR drop, a lock for the lending).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

// True when a COMn setting names the virtual modem: "modem" or "modem:NAME".
bool VirtualModemPath(const char* path);

// The terminal type and the terminal area's size that telnet calls tell the
// far side (TERMINAL-TYPE, NAWS) and ssh calls' terminals have (TERM, the
// window size); "ansi", 80 x 24 until set.  Any thread may call it; a telnet
// call under way with NAWS agreed sends the new size, an ssh call's terminal
// takes it.
void VirtualModemSetTerminal(const std::string& type, int columns, int rows);
// What telnet calls are told now: the type, and the size as "COLSxROWS".
std::string VirtualModemTerminal();

class VirtualModem {
 public:
  // Starts a modem; `name` is the setting that made it.  *lineFd becomes
  // the port driver's end (non-blocking, close-on-exec), which the caller
  // owns and closes.  Null (and *lineFd -1) when it cannot be made.
  // `lendingChanged` is called on the modem thread whenever the descriptor
  // to wait on (ReadableFd) changes, so a reader waiting on the old one
  // looks again.
  static std::unique_ptr<VirtualModem> Open(const std::string& name, int* lineFd,
                                            std::function<void()> lendingChanged = {});
  // A line that is one call over `connection`, a connected socket the modem
  // takes over (a socket line that speaks telnet when `telnet`): no
  // commands, no result texts, no escape, DTR ignored; when the call ends
  // the port driver's end reads as closed after the call's last bytes.  On
  // failure the connection is closed.
  static std::unique_ptr<VirtualModem> OpenCall(int connection, bool telnet, int* lineFd);
  // Hangs up, stops the modem thread and closes the modem's descriptors.
  ~VirtualModem();
  VirtualModem(const VirtualModem&) = delete;
  VirtualModem& operator=(const VirtualModem&) = delete;

  // The line speed, told with CONNECT.
  void SetSpeed(int32_t bitsPerSecond);
  int32_t Speed() const;
  // DTR from the port driver.  A drop returns once the modem has acted on it
  // (with &D2, the default, a call is hung up and carrier goes off).
  void SetDtr(bool on);
  // Carrier detect: a connection is up.
  bool Carrier() const;
  // Whether the call up now has UTF-8 as its line character set (see the
  // dial strings in platform/hayes_commands.h); false without a call.
  bool LineUtf8() const;
  // Whether the call up now runs on a pseudo-terminal (an ssh call) rather
  // than a socket; false without a call.
  bool TerminalCall() const;

  // Received bytes for the port driver, whose end of the socket pair is
  // lineFd: from the lent connection while there is one (after whatever the
  // modem sent on the pair before lending it), else from lineFd.  Bytes
  // (> 0), nothing now (0), or the end of lineFd (-1).  The lent
  // connection's end reads as nothing; the modem hears of it and its "NO
  // CARRIER" follows on lineFd.  Reads from several threads are safe.
  int Read(int lineFd, uint8_t* buffer, int max);
  // Writes typed bytes for the port driver: to the lent connection while
  // there is one, else to lineFd.  Waits for room; false when lineFd is
  // gone or `abort` was set while waiting.
  bool Write(int lineFd, const uint8_t* data, size_t length, const std::atomic<bool>* abort);
  // The descriptor to wait on for Read: the lent connection or lineFd.
  int ReadableFd(int lineFd) const;
  // While held, nothing is lent and everything arrives on lineFd (for a
  // program handed lineFd itself).  Holds nest.
  void HoldRelay(bool hold);

  struct Shared;

 private:
  VirtualModem();
  static std::unique_ptr<VirtualModem> Start(const std::string& name, int connection, bool telnet, int* lineFd,
                                             std::function<void()> lendingChanged);
  std::unique_ptr<Shared> shared_;
  std::thread thread_;
};
