// kr_telnetd: a telnet server of the tests.  Listens on 127.0.0.1 at a port
// of the system's choosing (printed on standard output), and for each
// client in turn asks DO TERMINAL-TYPE, DO NAWS, WILL ECHO, WILL SGA and
// BINARY both ways, asks for the terminal type once TERMINAL-TYPE is
// agreed, and then runs the given command with its standard input and
// output relayed through telnet (IAC doubled both ways; CR NUL and CR LF
// in a direction that is not binary).  Every option command received and
// sent, the terminal type, each window size and the command's exit status
// are logged as lines to the log file.
//
//   kr_telnetd --log FILE [--once] -- COMMAND [ARGUMENT...]
//
// The command runs in the current directory with standard error on
// /dev/null.  With --once the server ends after its first client.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr unsigned char IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;
constexpr unsigned char BINARY = 0, ECHO_OPT = 1, SGA = 3, TTYPE = 24, NAWS = 31;
constexpr size_t kHold = 256 * 1024;  // bytes held for one side before its source is no longer read

FILE* gLog = nullptr;

void Log(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(gLog, format, args);
  va_end(args);
  std::fputc('\n', gLog);
  std::fflush(gLog);
}

std::string OptionName(unsigned char option) {
  switch (option) {
    case BINARY: return "BINARY";
    case ECHO_OPT: return "ECHO";
    case SGA: return "SGA";
    case TTYPE: return "TTYPE";
    case NAWS: return "NAWS";
    default: return std::to_string(option);
  }
}

const char* VerbName(unsigned char verb) {
  switch (verb) {
    case WILL: return "WILL";
    case WONT: return "WONT";
    case DO: return "DO";
    default: return "DONT";
  }
}

uint32_t NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint32_t>(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
}

// One client: the option states of both sides, the receive parser, and the
// relay to the command.
class Session {
 public:
  explicit Session(int net) : net_(net) {}
  void Run(char** command);

 private:
  void SendCommand(unsigned char verb, unsigned char option) {
    toNet_ += static_cast<char>(IAC);
    toNet_ += static_cast<char>(verb);
    toNet_ += static_cast<char>(option);
    Log("sent %s %s", VerbName(verb), OptionName(option).c_str());
  }
  void Ask(unsigned char verb, unsigned char option) {
    (verb == DO ? askedHim_ : askedUs_)[option] = true;
    SendCommand(verb, option);
  }
  void Received(unsigned char verb, unsigned char option);
  void Subnegotiation();
  void FromNetwork(const unsigned char* data, size_t length);
  void ToNetwork(const unsigned char* data, size_t length);
  bool Negotiated() const;
  bool Flush(int fd, std::string* pending);

  int net_;
  std::string toNet_, toChild_;
  bool us_[256] = {}, him_[256] = {}, askedUs_[256] = {}, askedHim_[256] = {}, refused_[256] = {};
  bool typeAsked_ = false, typeTold_ = false, sizeTold_ = false;
  enum { Data, Iac, Verb, SbData, SbIac } parse_ = Data;
  unsigned char verb_ = 0;
  bool crSeen_ = false;
  std::string sb_;
};

void Session::Received(unsigned char verb, unsigned char option) {
  Log("recv %s %s", VerbName(verb), OptionName(option).c_str());
  const bool ours = verb == DO || verb == DONT;
  const bool on = verb == DO || verb == WILL;
  bool* state = ours ? us_ : him_;
  bool* asked = ours ? askedUs_ : askedHim_;
  const bool wanted = ours ? (option == ECHO_OPT || option == SGA || option == BINARY)
                           : (option == TTYPE || option == NAWS || option == BINARY || option == SGA);
  if (on) {
    if (state[option]) return;
    if (!wanted) {
      if (!refused_[option]) SendCommand(ours ? WONT : DONT, option);
      refused_[option] = true;
      asked[option] = false;
      return;
    }
    state[option] = true;
    if (!asked[option]) SendCommand(ours ? WILL : DO, option);
    asked[option] = false;
    if (!ours && option == TTYPE && !typeAsked_) {
      const char send[] = {static_cast<char>(IAC), static_cast<char>(SB), TTYPE, 1, static_cast<char>(IAC),
                           static_cast<char>(SE)};
      toNet_.append(send, sizeof send);
      typeAsked_ = true;
      Log("sent SB TTYPE SEND");
    }
  } else {
    bool wasOn = state[option];
    state[option] = false;
    if (wasOn && !asked[option]) SendCommand(ours ? WONT : DONT, option);
    asked[option] = false;
  }
}

void Session::Subnegotiation() {
  if (sb_.empty()) return;
  unsigned char option = static_cast<unsigned char>(sb_[0]);
  if (option == TTYPE && sb_.size() >= 2 && sb_[1] == 0) {
    Log("ttype %s", sb_.substr(2).c_str());
    typeTold_ = true;
  } else if (option == NAWS && sb_.size() == 5) {
    auto at = [this](size_t i) { return static_cast<unsigned char>(sb_[i]); };
    Log("naws %d %d", at(1) << 8 | at(2), at(3) << 8 | at(4));
    sizeTold_ = true;
  } else {
    Log("sb %s of %zu bytes", OptionName(option).c_str(), sb_.size());
  }
}

void Session::FromNetwork(const unsigned char* data, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    unsigned char b = data[i];
    switch (parse_) {
      case Data:
        if (b == IAC) {
          parse_ = Iac;
        } else if (!him_[BINARY] && crSeen_ && b == 0) {
          crSeen_ = false;  // the padding of a bare CR
        } else {
          crSeen_ = !him_[BINARY] && b == '\r';
          toChild_ += static_cast<char>(b);
        }
        break;
      case Iac:
        if (b == IAC) {
          toChild_ += static_cast<char>(IAC);
          crSeen_ = false;
          parse_ = Data;
        } else if (b >= WILL) {
          verb_ = b;
          parse_ = Verb;
        } else if (b == SB) {
          sb_.clear();
          parse_ = SbData;
        } else {
          parse_ = Data;
        }
        break;
      case Verb:
        Received(verb_, b);
        parse_ = Data;
        break;
      case SbData:
        if (b == IAC)
          parse_ = SbIac;
        else if (sb_.size() < 1024)
          sb_ += static_cast<char>(b);
        break;
      case SbIac:
        if (b == IAC) {
          if (sb_.size() < 1024) sb_ += static_cast<char>(IAC);
          parse_ = SbData;
        } else {
          if (b == SE) Subnegotiation();
          parse_ = Data;
        }
        break;
    }
  }
}

void Session::ToNetwork(const unsigned char* data, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    unsigned char b = data[i];
    toNet_ += static_cast<char>(b);
    if (b == IAC)
      toNet_ += static_cast<char>(IAC);
    else if (!us_[BINARY] && b == '\r' && (i + 1 == length || data[i + 1] != '\n'))
      toNet_ += '\0';
  }
}

// Everything asked is answered, and what was agreed has been told.
bool Session::Negotiated() const {
  for (int option = 0; option < 256; ++option)
    if (askedUs_[option] || askedHim_[option]) return false;
  return (!him_[TTYPE] || typeTold_) && (!him_[NAWS] || sizeTold_);
}

// Writes what it can; false when the descriptor failed.
bool Session::Flush(int fd, std::string* pending) {
  if (pending->empty()) return true;
  ssize_t n = send(fd, pending->data(), pending->size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  if (n > 0) pending->erase(0, static_cast<size_t>(n));
  return n >= 0 || errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
}

void Session::Run(char** command) {
  fcntl(net_, F_SETFL, fcntl(net_, F_GETFL) | O_NONBLOCK);
  Ask(DO, TTYPE);
  Ask(DO, NAWS);
  Ask(WILL, ECHO_OPT);
  Ask(WILL, SGA);
  Ask(DO, BINARY);
  Ask(WILL, BINARY);

  // The negotiation first (three seconds at most): the command starts with
  // the modes settled.
  unsigned char buffer[65536];
  uint32_t deadline = NowMs() + 3000;
  bool netOpen = true;
  while (netOpen && !Negotiated() && static_cast<int>(deadline - NowMs()) > 0) {
    pollfd p{net_, static_cast<short>(POLLIN | (toNet_.empty() ? 0 : POLLOUT)), 0};
    poll(&p, 1, 50);
    if (!Flush(net_, &toNet_)) netOpen = false;
    ssize_t n = read(net_, buffer, sizeof buffer);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) netOpen = false;
    if (n > 0) FromNetwork(buffer, static_cast<size_t>(n));
  }
  Log("negotiated binary-in=%d binary-out=%d echo=%d", him_[BINARY], us_[BINARY], us_[ECHO_OPT]);

  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return;
  pid_t child = fork();
  if (child == 0) {
    dup2(pair[1], 0);
    dup2(pair[1], 1);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    execv(command[0], command);
    _exit(127);
  }
  close(pair[1]);
  int term = pair[0];
  fcntl(term, F_SETFL, fcntl(term, F_GETFL) | O_NONBLOCK);
  Log("started %s", command[0]);

  bool childOpen = true, childInputClosed = false;
  uint32_t netGoneAt = 0;
  while (childOpen && child > 0) {
    pollfd fds[2];
    fds[0] = {netOpen ? net_ : -1, static_cast<short>((netOpen && toChild_.size() < kHold ? POLLIN : 0) |
                                       (netOpen && !toNet_.empty() ? POLLOUT : 0)),
              0};
    fds[1] = {term, static_cast<short>((toNet_.size() < kHold ? POLLIN : 0) | (!toChild_.empty() ? POLLOUT : 0)), 0};
    poll(fds, 2, 100);
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      ssize_t n = read(net_, buffer, sizeof buffer);
      if (n > 0)
        FromNetwork(buffer, static_cast<size_t>(n));
      else if (n == 0 || (errno != EAGAIN && errno != EINTR))
        netOpen = false;
    }
    if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
      ssize_t n = read(term, buffer, sizeof buffer);
      if (n > 0)
        ToNetwork(buffer, static_cast<size_t>(n));
      else if (n == 0 || (errno != EAGAIN && errno != EINTR))
        childOpen = false;
    }
    if (netOpen && !Flush(net_, &toNet_)) netOpen = false;
    if (!Flush(term, &toChild_)) toChild_.clear();
    // The client gone: the command reads the end of its input, and is
    // stopped when it does not finish within five seconds.
    if (!netOpen && toChild_.empty() && !childInputClosed) {
      shutdown(term, SHUT_WR);
      childInputClosed = true;
      netGoneAt = NowMs();
    }
    if (childInputClosed && NowMs() - netGoneAt > 5000) kill(child, SIGKILL);
  }
  // What the command wrote last reaches the client before the line closes.
  uint32_t flushDeadline = NowMs() + 5000;
  while (netOpen && !toNet_.empty() && static_cast<int>(flushDeadline - NowMs()) > 0) {
    pollfd p{net_, POLLOUT, 0};
    poll(&p, 1, 100);
    if (!Flush(net_, &toNet_)) netOpen = false;
  }
  close(term);
  int status = 0;
  waitpid(child, &status, 0);
  Log("exit %d", WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

}  // namespace

int main(int argc, char** argv) {
  const char* logPath = nullptr;
  bool once = false;
  int i = 1;
  for (; i < argc; ++i) {
    if (std::strcmp(argv[i], "--log") == 0 && i + 1 < argc) {
      logPath = argv[++i];
    } else if (std::strcmp(argv[i], "--once") == 0) {
      once = true;
    } else if (std::strcmp(argv[i], "--") == 0) {
      ++i;
      break;
    } else {
      break;
    }
  }
  if (!logPath || i >= argc) {
    std::fprintf(stderr, "usage: kr_telnetd --log FILE [--once] -- COMMAND [ARGUMENT...]\n");
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  gLog = std::fopen(logPath, "w");
  if (!gLog) {
    std::perror(logPath);
    return 1;
  }
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 4) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    std::perror("listen");
    return 1;
  }
  std::printf("%d\n", ntohs(address.sin_port));
  std::fflush(stdout);
  for (;;) {
    int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
      if (errno == EINTR) continue;
      return 1;
    }
    Log("client");
    Session(client).Run(argv + i);
    close(client);
    Log("closed");
    if (once) return 0;
  }
}
