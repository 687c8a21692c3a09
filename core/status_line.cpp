// The status line and its thread.
#include "core/status_line.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "capture/capture_state.h"
#include "core/commands.h"
#include "config/config.h"
#include "core/script_hooks.h"
#include "core/session.h"
#include "core/terminal.h"
#include "emulation/emulation.h"
#include "platform/clock.h"
#include "port/port_driver.h"
#include "screen/windows.h"

// Shared with the display thread, which reads carrierLost through StatusTakeCarrierLoss; the other
// fields are touched only by the status thread's passes.
StatusLineState gStatusLine;
Signal gStatusWake;

namespace {

void Append(std::string& line, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Formats into a 128-byte buffer and appends it, so a longer result is cut short by vsnprintf
// rather than overflowing.
void Append(std::string& line, const char* format, ...) {
  char buffer[128];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  line += buffer;
}

}  // namespace

// Builds the line from fixed-width fields so columns stay put; for example port 2 at 2400 with
// parity 0, 8 data and 1 stop bit gives "COM2  2400 N81" followed by the separator.
std::string StatusLineBuild(const StatusInputs& in) {
  std::string line = "\xB1 KR \xB1 ";
  if (in.statusPort && in.portOpen) {
    if (in.port == 9)
      line += "PIPE";
    else
      Append(line, "COM%d", in.port);
    Append(line, "%6ld", static_cast<long>(in.speed));
    line += in.parity == 1 ? " E" : in.parity == 2 ? " O" : " N";
    Append(line, "%d%d \xB1", in.dataBits, in.stopBits);
  } else {
    line += "PORT NOT READY \xB1";
  }
  if (!in.statusOnlineTimer) {
    line += std::string(9, ' ');
  } else if (!in.carrier) {
    line += " Offline  ";
  } else {
    long s = in.onlineSeconds;
    // Hours wrap at 24; 3725 seconds online shows as " 1:02:05 ".
    Append(line, " %2ld:%02ld:%02ld ", (s / 3600) % 24, (s / 60) % 60, s % 60);
  }
  line += "\xB1 ";
  if (in.statusClock) {
    // Converts to a 12-hour clock: hour 0 shows as 12A, hour 13 as 1P.
    int h = in.hour % 12 == 0 ? 12 : in.hour % 12;
    Append(line, "%2d:%02d:%02d%c \xB1", h, in.minute, in.second, in.hour < 12 ? 'A' : 'P');
  } else {
    line += std::string(10, ' ');
  }
  line += " ";
  // An off flag is padded with two spaces so the flags after it keep their columns.
  auto flag = [&](bool on, const char* text) { line += on ? text : "  "; };
  flag(in.log, "L ");
  flag(in.printer, "P ");
  flag(in.capture, "C ");
  flag(in.echo, "E ");
  flag(in.xonXoff, "X ");
  flag(in.lineFeeds, "F ");
  flag(in.rtsCts, "R ");
  line += in.biosVideo ? "B" : " ";
  line += " ";
  // A UTF-8 line says so after the emulation's name (cut to make room).
  const char* name = in.emulationName ? in.emulationName : "";
  if (in.lineUtf8)
    Append(line, "\xB1 %-13s \xB1", (std::string(name).substr(0, 7) + " UTF-8").c_str());
  else
    Append(line, "\xB1 %-13s \xB1", name);
  return line;
}

void StatusDraw() {
  const Config& cfg = gConfig;
  // Nothing is drawn while no row is set, the line is turned off, or a connect script is pending.
  if (cfg.Display.StatusLineRow == 0 || !cfg.Display.StatusLine || !gTerminal.connectScript.empty()) return;
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  // clockSecond is updated only while the clock is shown, so with the clock off the line is
  // redrawn on most passes.
  if (local.tm_sec == gStatusLine.clockSecond) return;  // at most once a second

  char text[160];
  // The XOFF, learn and doorway notices replace the whole line, checked in that order, and the
  // first that applies wins.
  if (PortXonXoff() && PortXoffReceived()) {
    StatusMessage("\xB1 KR \xB1 XOFF received. No keys will work until XON is recieved or you press ESC \xB1",
                  cfg.Display.StatusLineRow);
    return;
  }
  if (gScriptHooks.learning && gScriptHooks.learning()) {
    std::snprintf(text, sizeof text, "\xB1 KR \xB1 Script Learn \xB1 Now recording actions. Press %-12s to stop        \xB1",
                  gCommands.helpKeyLearn.c_str());
    StatusMessage(text, cfg.Display.StatusLineRow);
    return;
  }
  if (cfg.Options.Doorway) {
    std::snprintf(text, sizeof text,
                  "\xB1 KR \xB1 Doorway Mode \xB1 No commands available. Press %-12s to turn it off \xB1",
                  gCommands.helpKeyDoorway.c_str());
    StatusMessage(text, cfg.Display.StatusLineRow);
    return;
  }

  StatusInputs in{};
  in.portOpen = PortCurrent() != 0;
  in.port = PortCurrent();
  in.speed = cfg.Line.Speed;
  in.parity = cfg.Line.Parity;
  in.dataBits = cfg.Line.DataBits;
  in.stopBits = cfg.Line.StopBits;
  in.statusPort = cfg.Display.StatusPort;
  in.statusOnlineTimer = cfg.Display.StatusOnlineTimer;
  in.statusClock = cfg.Display.StatusClock;
  in.carrier = (PortModemStatus() & kSignalCarrier) != 0;
  // Clearing onlineSince makes the next carrier start the timer from zero; wasOnline ensures the
  // offline entry is logged once per drop.
  if (!in.carrier) {
    gStatusLine.onlineSince = 0;
    if (gStatusLine.wasOnline) LogWrite("Offline : Carrier dropped");
    gStatusLine.wasOnline = false;
  } else {
    if (gStatusLine.onlineSince == 0) gStatusLine.onlineSince = now;
    in.onlineSeconds = static_cast<long>(now - gStatusLine.onlineSince);
    gStatusLine.wasOnline = true;
  }
  if (cfg.Display.StatusClock) gStatusLine.clockSecond = local.tm_sec;
  in.hour = local.tm_hour;
  in.minute = local.tm_min;
  in.second = local.tm_sec;
  in.log = gCaptureState.logOpen;
  in.printer = gCaptureState.printerOn;
  in.capture = gCaptureState.captureOn;
  in.echo = cfg.Options.Echo;
  in.xonXoff = cfg.Options.XonXoff;
  in.lineFeeds = cfg.Options.LineFeeds;
  in.rtsCts = PortRtsCtsOn();
  in.biosVideo = cfg.Options.BiosVideo;
  in.lineUtf8 = PortLineUtf8();
  int emulation = cfg.Options.Emulation;
  // An emulation number out of range shows an empty name rather than indexing past the table.
  in.emulationName = emulation >= 0 && emulation < kEmulationCount ? EmulationTable.names[emulation] : "";
  StatusMessage(StatusLineBuild(in).c_str(), cfg.Display.StatusLineRow);
}

void StatusWatchCarrier() {
  // With IgnoreCarrier set, carrierUp is kept false, so turning it off later cannot report a loss
  // on the first watch.
  if (gConfig.Options.IgnoreCarrier) {
    gStatusLine.carrierUp = false;
    return;
  }
  bool up = PortCurrent() != 0 && (PortModemStatus() & kSignalCarrier) != 0;
  // Only a change from up to down is noted, so a line that stays down raises carrierLost once.
  if (gStatusLine.carrierUp && !up) {
    gStatusLine.carrierLost = true;
    // Woken so the display thread, after showing what it has queued, finds the loss and tells it.
    PortWakeReaders();
  }
  gStatusLine.carrierUp = up;
}

// The exchange clears the flag as it reads it, so each loss is taken exactly once.
bool StatusTakeCarrierLoss() { return gStatusLine.carrierLost.exchange(false); }

void StatusThreadMain() {
  while (!ExitRequested) {
    StatusGate.Park();
    if (ExitRequested) break;
    StatusWatchCarrier();
    StatusDraw();
    // Waits up to half a second between passes; signalling gStatusWake ends the wait early.
    gStatusWake.WaitFor(500);
  }
}
