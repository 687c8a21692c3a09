// The virtual modem's line: the socket pair to the port driver, the modem
// thread with its command mode, dialling and relay, and the DTR handshake.
#include "platform/virtual_modem.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/clock.h"
#include "platform/hayes_commands.h"
#include "platform/line_io.h"
#include "platform/pty_child.h"
#include "platform/telnet.h"

// What the port driver's threads and the modem thread share; nothing else of
// the modem is touched outside its thread.
struct VirtualModem::Shared {
  std::atomic<int32_t> speed{0};
  std::atomic<bool> carrier{false};
  std::atomic<bool> utf8{false};  // the call's line character set is UTF-8
  std::atomic<bool> terminalCall{false};  // the call is an ssh client's pseudo-terminal
  std::atomic<bool> dtr{true};
  std::atomic<bool> stop{false};
  WakePipe wake;
  int modemEnd = -1;  // the modem thread's end of the socket pair
  std::mutex dtrMutex;
  std::condition_variable dtrActed;
  uint32_t dtrDrops = 0;      // DTR drops asked for
  uint32_t dtrDropsDone = 0;  // DTR drops the modem has acted on

  // The lending of an online call's connection to the port driver.  The
  // modem thread lends and takes back; a reader or writer that meets the
  // connection's end, or a hold, ends the lending from the other side.
  // Reads and writes of the lent connection happen under the lock, so the
  // modem never closes it under them; the port driver's writes to the pair
  // do too, so the modem can see that none is on its way when it lends.
  std::mutex lendMutex;
  int lent = -1;             // the connection lent, or -1
  bool lentIsTerminal = false;  // it is an ssh client's pseudo-terminal, not a socket
  bool pairPending = false;  // the socket pair may still hold what was said before lending
  bool lentEnded = false;    // a reader or writer met the lent connection's end
  int holds = 0;             // HoldRelay calls not yet undone
  // The escape watch over typed bytes, fed by the modem thread or, while
  // the connection is lent, by the writers; the escape character and guard
  // time are the modem's, copied when it lends.
  HayesEscapeWatch escape;
  uint8_t escapeChar = '+';
  int guardMs = 1000;
  std::function<void()> lendingChanged;
};

namespace {

// The terminal that telnet calls tell the far side, set by the program above
// and read by the modem threads; a count that changes with every setting
// lets a modem thread see a change without the lock.  The open modems' wake
// pipes are listed so a change reaches the calls under way.
struct TerminalSetting {
  std::mutex mutex;
  std::string type = "ansi";
  int columns = 80, rows = 24;
  std::vector<const WakePipe*> modems;
};
TerminalSetting& Terminal() {
  static TerminalSetting setting;
  return setting;
}
std::atomic<uint32_t> gTerminalChanges{0};

struct TerminalNow {
  std::string type;
  int columns, rows;
};
TerminalNow ReadTerminal() {
  TerminalSetting& t = Terminal();
  std::lock_guard<std::mutex> lock(t.mutex);
  return TerminalNow{t.type, t.columns, t.rows};
}

// Bytes held for one side before the other side is no longer read: the
// socket buffers then hold the sender back.
constexpr size_t kBufferLimit = 64 * 1024;
// How long a DTR drop waits for the modem to act on it.
constexpr int kDtrActWaitMs = 2000;
// How long an ssh client has to end after the hang-up before it is killed.
constexpr int kSshHangUpGraceMs = 1000;

struct Address {
  sockaddr_storage storage;
  socklen_t length;
  int family;
};

// Looks host up (numeric only when `numericOnly`); 0 or a getaddrinfo error.
int Resolve(const std::string& host, uint16_t port, bool numericOnly, std::vector<Address>* out) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV | (numericOnly ? AI_NUMERICHOST : 0);
  std::string service = std::to_string(port);
  addrinfo* list = nullptr;
  int r = getaddrinfo(host.c_str(), service.c_str(), &hints, &list);
  if (r != 0) return r;
  for (addrinfo* a = list; a; a = a->ai_next) {
    if (a->ai_addrlen > sizeof(sockaddr_storage)) continue;
    Address address{};
    std::memcpy(&address.storage, a->ai_addr, a->ai_addrlen);
    address.length = a->ai_addrlen;
    address.family = a->ai_family;
    out->push_back(address);
  }
  freeaddrinfo(list);
  return out->empty() ? EAI_NONAME : 0;
}

// A host name looked up on a helper thread, since a lookup cannot be cut
// short and the modem must keep answering meanwhile.  The helper and the
// modem each hold it; the one that lets go last closes it.
struct Lookup {
  std::mutex mutex;
  bool done = false;
  int error = 0;
  std::vector<Address> addresses;
  WakePipe finished;
  ~Lookup() { WakePipeClose(&finished); }
};

// The modem itself, living on the modem thread.
class ModemLine {
 public:
  ModemLine(VirtualModem::Shared& shared, std::string name) : shared_(shared), commands_(std::move(name)) {}
  ~ModemLine() { DropCall(); }
  // A line that is one call: dials at once, says nothing, takes no escape
  // and ends when the call does.
  void SetDirectCall(int fd, bool telnet) {
    direct_ = true;
    directFd_ = fd;
    dialTelnet_ = telnet;
  }
  void Run();

 private:
  enum class Mode { Command, Dialing, Online };

  bool TakingTerminal() const {
    return mode_ == Mode::Online ? toRemote_.size() < kBufferLimit : toTerm_.size() < kBufferLimit;
  }
  // The speed is read as each text is made: the port driver may set it at any time.
  void Say(HayesResult result) {
    if (direct_) return;
    commands_.SetLineSpeed(shared_.speed);
    toTerm_ += commands_.ResultText(result);
  }

  void TerminalBytes(const uint8_t* data, size_t length);
  void ActOnDtrDrops();
  void StartDial(const std::string& dialString);
  void StartSsh(const DialTarget& target);
  void StartLookup(const std::string& host, uint16_t port);
  void LookupFinished();
  void TryNextAddress();
  void ConnectFinished();
  void NoteFailure(int error);
  void Connected(int fd);
  void EndDial(HayesResult result);
  void DropCall();
  void LoseCarrier();
  void SetRemote(int fd);
  void ReadRemote();
  bool WriteTerminal();
  void WriteRemote();
  void TerminalChanged();
  bool SyncLending();
  void Reclaim();
  void NotifyLendingChanged() {
    if (shared_.lendingChanged) shared_.lendingChanged();
  }
  // The escape watch (shared with the writers of a lent connection).
  void EscapeStart() {
    std::lock_guard<std::mutex> lock(shared_.lendMutex);
    shared_.escape.Start(ClockMs());
  }
  void EscapeData(const uint8_t* data, size_t length) {
    std::lock_guard<std::mutex> lock(shared_.lendMutex);
    shared_.escape.Data(data, length, ClockMs(), commands_.EscapeChar(), commands_.GuardMs());
  }
  int EscapePending(uint32_t now) {
    std::lock_guard<std::mutex> lock(shared_.lendMutex);
    return shared_.escape.Pending(now, commands_.GuardMs());
  }

  VirtualModem::Shared& shared_;
  HayesCommands commands_;
  Mode mode_ = Mode::Command;
  std::string toTerm_, toRemote_;
  uint32_t dtrDropsSeen_ = 0;

  // The call: the connection (or the connect under way) and a count that
  // changes whenever it does, so a poll result for an old one is passed over.
  int remote_ = -1;
  uint32_t remoteChanges_ = 0;
  // A dial under way.
  uint32_t dialDeadline_ = 0;
  std::shared_ptr<Lookup> lookup_;
  std::vector<Address> addresses_;
  size_t nextAddress_ = 0;
  bool refused_ = false;
  bool dialTelnet_ = false;  // the call being dialled is to speak telnet
  bool dialUtf8_ = false;    // its line character set is UTF-8
  // A direct call's line: once the call is over and its last bytes are out,
  // the port driver's end is shut, which it reads as the line closing.
  bool direct_ = false;
  int directFd_ = -1;  // its connection, until the thread takes it
  bool callOver_ = false;
  // A telnet call's codec, and the terminal setting it was last told.
  std::optional<TelnetCodec> telnet_;
  uint32_t terminalSeen_ = 0;
  // An ssh call: the client's process; remote_ is its pseudo-terminal.
  pid_t sshPid_ = -1;
  // The connection may be lent now (the reader can end a lending on its own).
  bool lentByMe_ = false;
};

void ModemLine::Run() {
  const int term = shared_.modemEnd;
  if (direct_) Connected(directFd_);
  while (!shared_.stop) {
    if (callOver_ && toTerm_.empty()) {
      shutdown(term, SHUT_RDWR);
      break;
    }
    const bool lent = SyncLending();
    uint32_t now = ClockMs();
    int timeout = -1;
    if (mode_ == Mode::Dialing) timeout = std::max(0, static_cast<int>(dialDeadline_ - now));
    if (mode_ == Mode::Online && !direct_) timeout = EscapePending(now);

    pollfd fds[4];
    nfds_t count = 0;
    fds[count++] = pollfd{shared_.wake.readFd, POLLIN, 0};
    fds[count++] = pollfd{term, static_cast<short>((toTerm_.empty() ? 0 : POLLOUT) | (TakingTerminal() ? POLLIN : 0)), 0};
    int remoteIndex = -1, lookupIndex = -1;
    uint32_t remoteChanges = remoteChanges_;
    if (remote_ >= 0) {
      short events = 0;
      if (mode_ == Mode::Dialing) events = POLLOUT;
      // A lent connection is read (and its end met) by the port driver's reader.
      if (mode_ == Mode::Online && !lent)
        events = static_cast<short>((toTerm_.size() < kBufferLimit ? POLLIN | POLLRDHUP : 0));
      if (mode_ == Mode::Command) events = POLLRDHUP;  // a held call: only its end is watched
      if (mode_ != Mode::Dialing && !toRemote_.empty()) events |= POLLOUT;
      // Not even its hang-up is polled while lent with nothing to write:
      // poll would report it at once, again and again, until the reader
      // has taken the last bytes and met the end.
      if (!(lent && events == 0)) {
        remoteIndex = static_cast<int>(count);
        fds[count++] = pollfd{remote_, events, 0};
      }
    }
    std::shared_ptr<Lookup> lookup = lookup_;
    if (lookup) {
      lookupIndex = static_cast<int>(count);
      fds[count++] = pollfd{lookup->finished.readFd, POLLIN, 0};
    }
    int r = poll(fds, count, timeout);
    if (r < 0 && errno != EINTR) break;
    if (r < 0) continue;

    if (fds[0].revents & POLLIN) {
      uint8_t drain[64];
      while (read(shared_.wake.readFd, drain, sizeof drain) > 0) {
      }
      ActOnDtrDrops();
      TerminalChanged();
    }
    if (shared_.stop) break;

    // The port driver's end: results and received data out, typed bytes in.
    short termEvents = fds[1].revents;
    if ((termEvents & POLLOUT) && !WriteTerminal()) break;
    if (termEvents & (POLLIN | POLLHUP | POLLERR)) {
      uint8_t buffer[4096];
      int n = LineRead(term, buffer, sizeof buffer);
      if (n < 0) break;  // the port driver closed its end: the line is gone
      TerminalBytes(buffer, static_cast<size_t>(n));
    }

    if (remoteIndex >= 0 && remoteChanges == remoteChanges_) {
      short events = fds[remoteIndex].revents;
      if (mode_ == Mode::Dialing && events) {
        ConnectFinished();
      } else if (mode_ == Mode::Online && !lent) {
        if (events & (POLLIN | POLLRDHUP | POLLHUP | POLLERR)) ReadRemote();
      } else if (mode_ == Mode::Command && (events & (POLLRDHUP | POLLHUP | POLLERR))) {
        LoseCarrier();
      }
    }
    if (lookupIndex >= 0 && lookup == lookup_ && (fds[lookupIndex].revents & POLLIN)) LookupFinished();

    now = ClockMs();
    if (mode_ == Mode::Dialing && static_cast<int>(now - dialDeadline_) >= 0) EndDial(HayesResult::NoAnswer);
    if (mode_ == Mode::Online && !direct_ && EscapePending(now) == 0) {
      Reclaim();
      mode_ = Mode::Command;  // the call stays up; ATO goes back to it
      Say(HayesResult::Ok);
    }
    // Typed bytes still on their way go out also while the call is held.
    if (remote_ >= 0 && mode_ != Mode::Dialing && !toRemote_.empty()) WriteRemote();
    if (!toTerm_.empty() && !WriteTerminal()) break;
  }
}

void ModemLine::TerminalBytes(const uint8_t* data, size_t length) {
  // A modem told to mind DTR takes nothing while DTR is off.
  if (!shared_.dtr && commands_.DtrMode() != 0 && !direct_) return;
  size_t i = 0;
  while (i < length) {
    switch (mode_) {
      case Mode::Online:
        if (!direct_) EscapeData(data + i, length - i);
        if (telnet_)
          telnet_->ToNetwork(data + i, length - i, &toRemote_);
        else
          toRemote_.append(reinterpret_cast<const char*>(data + i), length - i);
        i = length;
        break;
      case Mode::Dialing:
        // Any key abandons the call; a line feed after the dial line's CR is not a key.
        if (data[i++] != '\n' && !direct_) EndDial(HayesResult::NoCarrier);
        break;
      case Mode::Command: {
        if (direct_) return;  // nothing to command: typed bytes before the call or after it are lost
        commands_.SetConnectionHeld(remote_ >= 0);
        commands_.SetLineSpeed(shared_.speed);
        HayesReply reply = commands_.Feed(data[i++]);
        toTerm_ += reply.text;
        if (reply.hangUp) DropCall();
        if (reply.action == HayesAction::Dial) StartDial(reply.dialString);
        if (reply.action == HayesAction::GoOnline) {
          mode_ = Mode::Online;
          EscapeStart();
        }
        break;
      }
    }
  }
}

// A DTR drop with &D1 returns to command mode, with &D2 hangs up, with &D3
// hangs up and takes the factory settings; &D0 ignores it.
void ModemLine::ActOnDtrDrops() {
  uint32_t drops;
  {
    std::lock_guard<std::mutex> lock(shared_.dtrMutex);
    drops = shared_.dtrDrops;
  }
  if (drops == dtrDropsSeen_) return;
  dtrDropsSeen_ = drops;
  int dtrMode = commands_.DtrMode();
  if (dtrMode == 1 && mode_ == Mode::Online) {
    mode_ = Mode::Command;
    Say(HayesResult::Ok);
  } else if (dtrMode == 1 && mode_ == Mode::Dialing) {
    EndDial(HayesResult::NoCarrier);
  } else if (dtrMode >= 2) {
    if (dtrMode == 3) commands_.Reset();
    if (remote_ >= 0 || mode_ != Mode::Command || lookup_) LoseCarrier();
  }
  {
    std::lock_guard<std::mutex> lock(shared_.dtrMutex);
    shared_.dtrDropsDone = drops;
  }
  shared_.dtrActed.notify_all();
}

void ModemLine::StartDial(const std::string& dialString) {
  DropCall();
  DialTarget target = HayesParseDialString(dialString);
  dialTelnet_ = target.telnet;
  dialUtf8_ = target.utf8;
  mode_ = Mode::Dialing;
  refused_ = false;
  addresses_.clear();
  nextAddress_ = 0;
  dialDeadline_ = ClockMs() + static_cast<uint32_t>(std::max(commands_.CarrierWaitMs(), 1000));
  switch (target.kind) {
    case DialKind::UnixSocket: {
      Address address{};
      sockaddr_un* un = reinterpret_cast<sockaddr_un*>(&address.storage);
      un->sun_family = AF_UNIX;
      std::memcpy(un->sun_path, target.path.data(), std::min(target.path.size(), sizeof un->sun_path - 1));
      address.length = sizeof(sockaddr_un);
      address.family = AF_UNIX;
      addresses_.push_back(address);
      TryNextAddress();
      return;
    }
    case DialKind::Tcp:
      if (Resolve(target.host, target.port, true, &addresses_) == 0)
        TryNextAddress();
      else
        StartLookup(target.host, target.port);
      return;
    case DialKind::Ssh: StartSsh(target); return;
    case DialKind::Invalid: break;
  }
  EndDial(HayesResult::Error);
}

// An ssh call runs the system's client (or the program KRTERM_SSH names) on
// a pseudo-terminal of its own, sized like the terminal area and with its
// TERM, which the client passes on to the far side.  The names go to it as
// arguments of their own after "--"; "-e none" keeps its escape character
// from taking bytes out of the stream.  The client asks for a remote
// terminal by itself since its input is one, and switches ours to raw mode
// for the session; password and host key questions come through the
// terminal like any remote text, so the call is up as soon as it runs.
void ModemLine::StartSsh(const DialTarget& target) {
  const char* client = std::getenv("KRTERM_SSH");
  PtyChildOptions run;
  run.argv = {client && *client ? client : "ssh", "-e", "none", "-p", std::to_string(target.port)};
  if (!target.user.empty()) run.argv.insert(run.argv.end(), {"-l", target.user});
  run.argv.insert(run.argv.end(), {"--", target.host});
  terminalSeen_ = gTerminalChanges;
  TerminalNow terminal = ReadTerminal();
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "TERM=", 5) != 0) run.environment.emplace_back(*e);
  run.environment.push_back("TERM=" + terminal.type);
  run.columns = terminal.columns;
  run.rows = terminal.rows;
  PtyChild child;
  if (PtyChildStart(run, &child) != 0) {
    EndDial(HayesResult::NoCarrier);  // no client to run
    return;
  }
  sshPid_ = child.pid;
  Connected(child.master);
}

void ModemLine::StartLookup(const std::string& host, uint16_t port) {
  auto lookup = std::make_shared<Lookup>();
  if (!WakePipeOpen(&lookup->finished)) {
    EndDial(HayesResult::NoCarrier);
    return;
  }
  try {
    std::thread([lookup, host, port] {
      std::vector<Address> found;
      int error = Resolve(host, port, false, &found);
      {
        std::lock_guard<std::mutex> lock(lookup->mutex);
        lookup->done = true;
        lookup->error = error;
        lookup->addresses = std::move(found);
      }
      WakePipeNotify(lookup->finished);
    }).detach();
  } catch (const std::system_error&) {
    EndDial(HayesResult::NoCarrier);
    return;
  }
  lookup_ = std::move(lookup);
}

void ModemLine::LookupFinished() {
  {
    std::lock_guard<std::mutex> lock(lookup_->mutex);
    if (!lookup_->done) return;
    if (lookup_->error == 0) addresses_ = std::move(lookup_->addresses);
  }
  lookup_.reset();
  if (addresses_.empty()) {
    EndDial(HayesResult::NoCarrier);  // no such host
    return;
  }
  TryNextAddress();
}

// Connects to the next address of the target; when none is left the dial
// ends BUSY if any refused, NO CARRIER otherwise.
void ModemLine::TryNextAddress() {
  while (nextAddress_ < addresses_.size()) {
    const Address& address = addresses_[nextAddress_++];
    int fd = socket(address.family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
      NoteFailure(errno);
      continue;
    }
    int r = connect(fd, reinterpret_cast<const sockaddr*>(&address.storage), address.length);
    if (r == 0) {
      Connected(fd);
      return;
    }
    if (errno == EINPROGRESS || errno == EINTR) {
      SetRemote(fd);  // finishes when it turns writable
      return;
    }
    NoteFailure(errno);
    LineClose(fd);
  }
  EndDial(refused_ ? HayesResult::Busy : HayesResult::NoCarrier);
}

void ModemLine::ConnectFinished() {
  int error = 0;
  socklen_t length = sizeof error;
  if (getsockopt(remote_, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
  if (error == 0) {
    Connected(remote_);
    return;
  }
  NoteFailure(error);
  SetRemote(-1);
  TryNextAddress();
}

// A refusal, or a Unix socket whose queue is full, is a busy line.
void ModemLine::NoteFailure(int error) {
  if (error == ECONNREFUSED || error == EAGAIN) refused_ = true;
}

void ModemLine::Connected(int fd) {
  if (fd != remote_) SetRemote(fd);
  int on = 1;
  if (sshPid_ < 0) setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);  // fails harmlessly on a Unix socket
  addresses_.clear();
  if (dialTelnet_) {
    // The far side hears our offers before anything typed.
    terminalSeen_ = gTerminalChanges;
    TerminalNow terminal = ReadTerminal();
    telnet_.emplace(terminal.type, terminal.columns, terminal.rows);
    toRemote_ = telnet_->Start();
  }
  mode_ = Mode::Online;
  shared_.utf8 = dialUtf8_;  // before CONNECT, so the call's first bytes are read with it
  shared_.terminalCall = sshPid_ >= 0;
  shared_.carrier = true;
  Say(HayesResult::Connect);
  EscapeStart();
}

void ModemLine::EndDial(HayesResult result) {
  DropCall();
  Say(result);
  callOver_ = direct_;
}

// Hangs up whatever there is (a call, a dial under way) without a word; an
// ssh client is hung up and reaped.
void ModemLine::DropCall() {
  SetRemote(-1);
  if (sshPid_ >= 0) PtyChildEnd(sshPid_, kSshHangUpGraceMs);
  sshPid_ = -1;
  lookup_.reset();
  addresses_.clear();
  toRemote_.clear();
  telnet_.reset();
  shared_.carrier = false;
  shared_.utf8 = false;
  shared_.terminalCall = false;
  mode_ = Mode::Command;
}

void ModemLine::LoseCarrier() {
  DropCall();
  Say(HayesResult::NoCarrier);
  callOver_ = direct_;
}

// Lends the call's connection to the port driver's reader while the call is
// online, plain, not held, and everything said before has gone to the pair;
// takes it back otherwise.  A reader that met the connection's end makes it
// a lost carrier.  Returns whether the connection is lent now.
bool ModemLine::SyncLending() {
  bool want = mode_ == Mode::Online && !telnet_ && !direct_ && remote_ >= 0 && toTerm_.empty();
  bool ended, changed = false, lent;
  {
    std::lock_guard<std::mutex> lock(shared_.lendMutex);
    ended = shared_.lentEnded;
    shared_.lentEnded = false;
    if (ended) want = false;
    // Typed bytes already on their way (queued here, or in the pair: the
    // port driver writes to it only under the lock) go first.
    if (want && shared_.lent < 0 && shared_.holds == 0 && toRemote_.empty() &&
        LineBytesWaiting(shared_.modemEnd) == 0) {
      shared_.lent = remote_;
      shared_.lentIsTerminal = sshPid_ >= 0;
      shared_.pairPending = true;
      shared_.escapeChar = commands_.EscapeChar();
      shared_.guardMs = commands_.GuardMs();
      changed = true;
    } else if (!want && shared_.lent >= 0) {
      shared_.lent = -1;
      changed = true;
    }
    lent = shared_.lent >= 0;
  }
  lentByMe_ = lent;
  if (changed) NotifyLendingChanged();
  if (ended) {
    LoseCarrier();
    NotifyLendingChanged();
  }
  return lent;
}

// Takes the connection back: once this returns no reader is reading it, and
// every byte a reader took from it is ahead of what the modem writes next.
void ModemLine::Reclaim() {
  if (!lentByMe_) return;
  lentByMe_ = false;
  bool was;
  {
    std::lock_guard<std::mutex> lock(shared_.lendMutex);
    was = shared_.lent >= 0;
    shared_.lent = -1;
  }
  if (was) NotifyLendingChanged();
}

void ModemLine::SetRemote(int fd) {
  Reclaim();
  {
    // An end met on the old connection is not the new one's.
    std::lock_guard<std::mutex> lock(shared_.lendMutex);
    shared_.lentEnded = false;
  }
  if (remote_ >= 0) LineClose(remote_);
  remote_ = fd;
  ++remoteChanges_;
}

// What the far side sent goes to the terminal; its end is the carrier's.
void ModemLine::ReadRemote() {
  uint8_t buffer[16384];
  int n = LineRead(remote_, buffer, sizeof buffer);
  if (n < 0) {
    LoseCarrier();
    return;
  }
  if (telnet_)
    telnet_->FromNetwork(buffer, static_cast<size_t>(n), &toTerm_, &toRemote_);
  else
    toTerm_.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n));
}

// A new terminal setting: a telnet call tells the far side its new size, an
// ssh call's terminal takes it (the client hears SIGWINCH and passes it on).
void ModemLine::TerminalChanged() {
  uint32_t changes = gTerminalChanges;
  if (changes == terminalSeen_) return;
  terminalSeen_ = changes;
  if (!telnet_ && sshPid_ < 0) return;
  TerminalNow terminal = ReadTerminal();
  if (telnet_) toRemote_ += telnet_->SetTerminal(terminal.type, terminal.columns, terminal.rows);
  if (sshPid_ >= 0 && remote_ >= 0) PtyChildSetSize(remote_, terminal.columns, terminal.rows);
}

// False when the port driver's end is gone.
bool ModemLine::WriteTerminal() {
  Reclaim();
  ssize_t n = send(shared_.modemEnd, toTerm_.data(), toTerm_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  if (n > 0) toTerm_.erase(0, static_cast<size_t>(n));
  return n >= 0 || errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
}

void ModemLine::WriteRemote() {
  ssize_t n = sshPid_ >= 0 ? write(remote_, toRemote_.data(), toRemote_.size())
                           : send(remote_, toRemote_.data(), toRemote_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  if (n > 0) toRemote_.erase(0, static_cast<size_t>(n));
  if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) LoseCarrier();
}

}  // namespace

void VirtualModemSetTerminal(const std::string& type, int columns, int rows) {
  TerminalSetting& t = Terminal();
  std::lock_guard<std::mutex> lock(t.mutex);
  t.type = type;
  t.columns = columns;
  t.rows = rows;
  ++gTerminalChanges;
  for (const WakePipe* wake : t.modems) WakePipeNotify(*wake);
}

std::string VirtualModemTerminal() {
  TerminalNow now = ReadTerminal();
  return now.type + " " + std::to_string(now.columns) + "x" + std::to_string(now.rows);
}

bool VirtualModemPath(const char* path) {
  return path && (std::strcmp(path, "modem") == 0 || std::strncmp(path, "modem:", 6) == 0);
}

VirtualModem::VirtualModem() : shared_(std::make_unique<Shared>()) {}

std::unique_ptr<VirtualModem> VirtualModem::Open(const std::string& name, int* lineFd,
                                                 std::function<void()> lendingChanged) {
  return Start(name, -1, false, lineFd, std::move(lendingChanged));
}

std::unique_ptr<VirtualModem> VirtualModem::OpenCall(int connection, bool telnet, int* lineFd) {
  std::unique_ptr<VirtualModem> modem = Start("modem", connection, telnet, lineFd, {});
  if (!modem) LineClose(connection);
  return modem;
}

std::unique_ptr<VirtualModem> VirtualModem::Start(const std::string& name, int connection, bool telnet,
                                                  int* lineFd, std::function<void()> lendingChanged) {
  *lineFd = -1;
  std::unique_ptr<VirtualModem> modem(new VirtualModem());
  modem->shared_->lendingChanged = std::move(lendingChanged);
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) != 0) return nullptr;
  if (!WakePipeOpen(&modem->shared_->wake)) {
    LineClose(ends[0]);
    LineClose(ends[1]);
    return nullptr;
  }
  modem->shared_->modemEnd = ends[1];
  {
    TerminalSetting& t = Terminal();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.modems.push_back(&modem->shared_->wake);
  }
  try {
    Shared* shared = modem->shared_.get();
    modem->thread_ = std::thread([shared, name, connection, telnet] {
      ModemLine line(*shared, name);
      if (connection >= 0) line.SetDirectCall(connection, telnet);
      line.Run();
    });
  } catch (const std::system_error&) {
    LineClose(ends[0]);
    return nullptr;  // the destructor closes the rest
  }
  *lineFd = ends[0];
  return modem;
}

VirtualModem::~VirtualModem() {
  {
    TerminalSetting& t = Terminal();
    std::lock_guard<std::mutex> lock(t.mutex);
    std::erase(t.modems, &shared_->wake);
  }
  shared_->stop = true;
  WakePipeNotify(shared_->wake);
  if (thread_.joinable()) thread_.join();
  LineClose(shared_->modemEnd);
  WakePipeClose(&shared_->wake);
}

void VirtualModem::SetSpeed(int32_t bitsPerSecond) { shared_->speed = bitsPerSecond; }
int32_t VirtualModem::Speed() const { return shared_->speed; }
bool VirtualModem::Carrier() const { return shared_->carrier; }
bool VirtualModem::LineUtf8() const { return shared_->utf8; }
bool VirtualModem::TerminalCall() const { return shared_->terminalCall; }

int VirtualModem::Read(int lineFd, uint8_t* buffer, int max) {
  Shared& s = *shared_;
  std::unique_lock<std::mutex> lock(s.lendMutex);
  if (s.lent < 0) {
    lock.unlock();
    return LineRead(lineFd, buffer, max);
  }
  if (s.pairPending) {
    // "CONNECT" and anything else said before the lending comes first; the
    // modem writes nothing to the pair while the connection is lent, so
    // once the pair is found empty it stays so.
    int n = LineRead(lineFd, buffer, max);
    if (n == max && LineBytesWaiting(lineFd) > 0) return n;
    s.pairPending = false;
    if (n != 0) return n;
  }
  int n = LineRead(s.lent, buffer, max);
  if (n >= 0) return n;
  // The far side's end, met after its last bytes: the modem ends the call.
  s.lent = -1;
  s.lentEnded = true;
  WakePipeNotify(s.wake);
  return 0;
}

bool VirtualModem::Write(int lineFd, const uint8_t* data, size_t length, const std::atomic<bool>* abort) {
  Shared& s = *shared_;
  size_t done = 0;
  while (done < length) {
    int waitFd;
    {
      std::lock_guard<std::mutex> lock(s.lendMutex);
      const bool lent = s.lent >= 0;
      waitFd = lent ? s.lent : lineFd;
      ssize_t n = lent && s.lentIsTerminal ? write(waitFd, data + done, length - done)
                                           : send(waitFd, data + done, length - done, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) {
        if (lent) {
          // Typed bytes the modem does not see: the escape watch sees them
          // here, and a pending escape wakes the modem to time it.
          uint32_t now = ClockMs();
          s.escape.Data(data + done, static_cast<size_t>(n), now, s.escapeChar, s.guardMs);
          if (s.escape.Pending(now, s.guardMs) >= 0) WakePipeNotify(s.wake);
        }
        done += static_cast<size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
        if (!lent) return false;  // the pair is gone
        // The far side is gone: the modem ends the call, and the rest is
        // lost with it, as on a line whose carrier dropped.
        s.lent = -1;
        s.lentEnded = true;
        WakePipeNotify(s.wake);
        return true;
      }
    }
    // No room: wait for some without the lock (the lending may change
    // meanwhile; the next round looks again).
    if (abort && abort->load()) return false;
    pollfd p{waitFd, POLLOUT, 0};
    if (poll(&p, 1, 200) < 0 && errno != EINTR) return false;
  }
  return true;
}

int VirtualModem::ReadableFd(int lineFd) const {
  Shared& s = *shared_;
  std::lock_guard<std::mutex> lock(s.lendMutex);
  if (s.lent < 0) return lineFd;
  // Until the pair is found empty its bytes come first (see Read).
  if (s.pairPending && LineBytesWaiting(lineFd) == 0) s.pairPending = false;
  return s.pairPending ? lineFd : s.lent;
}

void VirtualModem::HoldRelay(bool hold) {
  {
    std::lock_guard<std::mutex> lock(shared_->lendMutex);
    shared_->holds += hold ? 1 : -1;
    if (hold) shared_->lent = -1;
  }
  // The modem thread takes up reading the connection again, or lends it.
  WakePipeNotify(shared_->wake);
}

void VirtualModem::SetDtr(bool on) {
  if (on) {
    shared_->dtr = true;
    return;
  }
  std::unique_lock<std::mutex> lock(shared_->dtrMutex);
  shared_->dtr = false;
  uint32_t drop = ++shared_->dtrDrops;
  WakePipeNotify(shared_->wake);
  shared_->dtrActed.wait_for(lock, std::chrono::milliseconds(kDtrActWaitMs),
                             [&] { return static_cast<int32_t>(shared_->dtrDropsDone - drop) >= 0; });
}
