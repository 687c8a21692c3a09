// kr_hayes_sim: a modem on a serial line for tests.  It makes a
// pseudo-terminal pair, puts a symbolic link to the terminal side at LINK
// (so krterm can take KRTERM_COM1=LINK), and plays a Hayes modem on the
// other side:
//
//   - command mode: "AT" command lines are echoed (E0/E1 switch the echo,
//     Z turns it back on) and answered OK; anything else is echoed only;
//   - a dial (a line with D among its commands) takes the next line of the
//     script, "<delay-ms> <answer text>" (after the delay "\r\n<answer>\r\n"
//     is sent) or "silence" (no answer at all); a byte other than a line
//     feed while an answer is pending abandons the dial with NO CARRIER
//     ("silence" stays silent); a dial with the script used up answers NO
//     CARRIER;
//   - an answer starting with CONNECT puts it online: the banner line is
//     sent and every byte received is echoed, until "+++" followed by half a
//     second of silence, which answers OK and returns to command mode with
//     the call held; ATH ends the call (OK), ATO goes back online;
//   - every byte received is written to the log, escaped (\r, \n, \\, \xHH);
//     a dial command ends its log line, so what follows a dial (the keys that
//     abandon it, the call's data) starts the next one.
//
// It ends on SIGTERM, SIGINT or SIGHUP, or once the script is used up, no call
// is online and nothing has arrived for the idle time; the link is removed.
//
//   kr_hayes_sim [--script FILE] [--banner TEXT] [--log FILE] [--idle SECONDS] LINK
//
// What krterm does not read in time is dropped rather than waited for.
// Exit status 0, 1 when the pseudo-terminal, the link or the log cannot be
// made (an existing file at LINK that is not a symbolic link is left alone),
// 2 on bad use or a bad script line.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <string>

namespace {

constexpr int kEscapeGuardMs = 500;

struct ScriptLine {
  bool silence = false;
  int delayMs = 0;
  std::string answer;
};

struct Options {
  std::string script, banner, log, link;
  int idleSeconds = 10;
};

volatile sig_atomic_t gStop = 0;

int64_t NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int Usage(FILE* out, int status) {
  std::fprintf(out,
               "usage: kr_hayes_sim [--script FILE] [--banner TEXT] [--log FILE] [--idle SECONDS] LINK\n"
               "A Hayes modem on a pseudo-terminal whose terminal side LINK points to.\n"
               "  --script FILE   one line per dial: \"<delay-ms> <answer text>\" or \"silence\"\n"
               "                  (blank lines and lines starting with # are skipped)\n"
               "  --banner TEXT   line sent after a CONNECT answer\n"
               "  --log FILE      every byte received, escaped; a dial command ends its line\n"
               "  --idle SECONDS  end once the script is used up, no call is online and the line\n"
               "                  was quiet this long (default 10; 0: run until a signal)\n"
               "Ends on SIGTERM, SIGINT or SIGHUP; a dial after the script's end answers NO CARRIER.\n");
  return status;
}

bool ReadScript(const std::string& path, std::deque<ScriptLine>* script) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "kr_hayes_sim: cannot read %s\n", path.c_str());
    return false;
  }
  std::string text;
  int number = 0;
  while (std::getline(in, text)) {
    ++number;
    while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.pop_back();
    if (text.empty() || text[0] == '#') continue;
    ScriptLine line;
    if (text == "silence") {
      line.silence = true;
    } else {
      char* end = nullptr;
      long delay = std::strtol(text.c_str(), &end, 10);
      if (end == text.c_str() || *end != ' ' || delay < 0 || delay > 600000) {
        std::fprintf(stderr, "kr_hayes_sim: %s:%d: want \"<delay-ms> <answer>\" or \"silence\"\n", path.c_str(),
                     number);
        return false;
      }
      line.delayMs = static_cast<int>(delay);
      line.answer = std::string(end + 1);
    }
    script->push_back(line);
  }
  return true;
}

class Modem {
 public:
  Modem(int master, const Options& options, std::deque<ScriptLine> script)
      : master_(master), options_(options), script_(std::move(script)) {
    if (!options.log.empty()) log_ = std::fopen(options.log.c_str(), "a");
  }
  ~Modem() {
    if (log_) std::fclose(log_);
  }
  bool Open() const { return options_.log.empty() || log_; }
  void Run();

 private:
  enum class State { Command, Dialing, Online };
  void Received(uint8_t byte);
  void CommandLine();
  void Answer(const ScriptLine& line);
  void Send(const std::string& text);
  void Log(uint8_t byte);

  int master_;
  const Options& options_;
  std::deque<ScriptLine> script_;
  FILE* log_ = nullptr;
  State state_ = State::Command;
  bool echo_ = true;
  bool callHeld_ = false;
  std::string line_;
  ScriptLine pending_;
  int64_t answerAt_ = 0;
  int plusCount_ = 0;
  int64_t lastByte_ = 0;
};

void Modem::Send(const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(master_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // full (nobody reads) or gone: dropped
    done += static_cast<size_t>(n);
  }
}

void Modem::Log(uint8_t byte) {
  if (!log_) return;
  if (byte == '\r')
    std::fputs("\\r", log_);
  else if (byte == '\n')
    std::fputs("\\n", log_);
  else if (byte == '\\')
    std::fputs("\\\\", log_);
  else if (byte >= 0x20 && byte < 0x7F)
    std::fputc(byte, log_);
  else
    std::fprintf(log_, "\\x%02X", byte);
  std::fflush(log_);
}

void Modem::Received(uint8_t byte) {
  Log(byte);
  lastByte_ = NowMs();
  switch (state_) {
    case State::Online:
      Send(std::string(1, static_cast<char>(byte)));
      plusCount_ = byte == '+' ? plusCount_ + 1 : 0;
      break;
    case State::Dialing:
      if (byte == '\n') break;
      state_ = State::Command;
      if (!pending_.silence) Send("\r\nNO CARRIER\r\n");
      break;
    case State::Command:
      if (echo_) Send(std::string(1, static_cast<char>(byte)));
      if (byte == '\r') {
        CommandLine();
        line_.clear();
      } else if (byte == 8 || byte == 127) {
        if (!line_.empty()) line_.pop_back();
      } else if (byte >= 0x20 && line_.size() < 256) {
        line_.push_back(static_cast<char>(byte));
      }
      break;
  }
}

// An AT line: E0/E1 and Z set the echo, H drops a held call, O returns to it,
// D dials; everything else is taken as it comes and answered OK.
void Modem::CommandLine() {
  std::string upper;
  for (char c : line_) upper.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  size_t at = upper.find("AT");
  if (at == std::string::npos) return;
  for (size_t i = at + 2; i < upper.size(); ++i) {
    char c = upper[i];
    if (c == '&') {
      ++i;  // &C1, &D2 and the like: the letter is not a command of its own
    } else if (c == 'D') {
      if (log_) std::fputc('\n', log_);
      if (callHeld_) callHeld_ = false;
      if (script_.empty()) {
        Send("\r\nNO CARRIER\r\n");
        return;
      }
      pending_ = script_.front();
      script_.pop_front();
      state_ = State::Dialing;
      answerAt_ = NowMs() + pending_.delayMs;
      return;
    } else if (c == 'E' && i + 1 < upper.size() && (upper[i + 1] == '0' || upper[i + 1] == '1')) {
      echo_ = upper[++i] == '1';
    } else if (c == 'Z') {
      echo_ = true;
      callHeld_ = false;
    } else if (c == 'H') {
      callHeld_ = false;
    } else if (c == 'O' && callHeld_) {
      Send("\r\nCONNECT\r\n");
      state_ = State::Online;
      plusCount_ = 0;
      return;
    }
  }
  Send("\r\nOK\r\n");
}

void Modem::Answer(const ScriptLine& line) {
  Send("\r\n" + line.answer + "\r\n");
  if (line.answer.rfind("CONNECT", 0) == 0) {
    state_ = State::Online;
    callHeld_ = true;
    plusCount_ = 0;
    if (!options_.banner.empty()) Send(options_.banner + "\r\n");
  } else {
    state_ = State::Command;
  }
}

void Modem::Run() {
  sigset_t none;
  sigemptyset(&none);
  lastByte_ = NowMs();
  while (!gStop) {
    int64_t now = NowMs();
    int64_t due = -1;
    if (state_ == State::Dialing && !pending_.silence) due = answerAt_;
    if (state_ == State::Online && plusCount_ == 3) due = lastByte_ + kEscapeGuardMs;
    bool idleEnds = options_.idleSeconds > 0 && script_.empty() && state_ != State::Online;
    if (idleEnds) {
      int64_t end = lastByte_ + options_.idleSeconds * 1000LL;
      if (now >= end) break;
      if (due < 0 || end < due) due = end;
    }
    timespec wait{};
    timespec* timeout = nullptr;
    if (due >= 0) {
      int64_t left = due > now ? due - now : 0;
      wait.tv_sec = static_cast<time_t>(left / 1000);
      wait.tv_nsec = static_cast<long>(left % 1000) * 1000000;
      timeout = &wait;
    }
    pollfd p{master_, POLLIN, 0};
    int r = ppoll(&p, 1, timeout, &none);
    if (r < 0 && errno != EINTR) return;
    if (r > 0 && (p.revents & POLLIN)) {
      uint8_t buffer[4096];
      ssize_t n = read(master_, buffer, sizeof buffer);
      for (ssize_t k = 0; k < n; ++k) Received(buffer[k]);
    } else if (r > 0 && (p.revents & (POLLHUP | POLLERR))) {
      usleep(50000);  // nobody has the terminal side open at the moment
    }
    now = NowMs();
    if (state_ == State::Dialing && !pending_.silence && now >= answerAt_) Answer(pending_);
    if (state_ == State::Online && plusCount_ == 3 && now - lastByte_ >= kEscapeGuardMs) {
      state_ = State::Command;
      plusCount_ = 0;
      line_.clear();
      Send("\r\nOK\r\n");
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    bool hasValue = i + 1 < argc;
    if (arg == "--help" || arg == "-h") return Usage(stdout, 0);
    if (arg == "--script" && hasValue)
      options.script = argv[++i];
    else if (arg == "--banner" && hasValue)
      options.banner = argv[++i];
    else if (arg == "--log" && hasValue)
      options.log = argv[++i];
    else if (arg == "--idle" && hasValue)
      options.idleSeconds = std::atoi(argv[++i]);
    else if (arg[0] != '-' && options.link.empty())
      options.link = arg;
    else
      return Usage(stderr, 2);
  }
  if (options.link.empty() || options.idleSeconds < 0) return Usage(stderr, 2);
  std::deque<ScriptLine> script;
  if (!options.script.empty() && !ReadScript(options.script, &script)) return 2;

  // The signals that end it are taken only inside the wait.
  sigset_t ending;
  sigemptyset(&ending);
  sigaddset(&ending, SIGTERM);
  sigaddset(&ending, SIGINT);
  sigaddset(&ending, SIGHUP);
  sigprocmask(SIG_BLOCK, &ending, nullptr);
  struct sigaction action {};
  action.sa_handler = [](int) { gStop = 1; };
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);

  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    std::perror("kr_hayes_sim: openpty");
    return 1;
  }
  fcntl(master, F_SETFD, FD_CLOEXEC);
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  fcntl(slave, F_SETFD, FD_CLOEXEC);
  // The terminal side stays open here too, so the line lives while krterm
  // closes and opens it; raw, so bytes pass unchanged.
  termios raw;
  if (tcgetattr(slave, &raw) == 0) {
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
  }
  const char* slaveName = ttyname(slave);
  struct stat st;
  if (!slaveName || (lstat(options.link.c_str(), &st) == 0 && !S_ISLNK(st.st_mode))) {
    std::fprintf(stderr, "kr_hayes_sim: %s exists and is not a symbolic link\n", options.link.c_str());
    return 1;
  }
  std::string target = slaveName;
  unlink(options.link.c_str());
  if (symlink(target.c_str(), options.link.c_str()) != 0) {
    std::perror("kr_hayes_sim: symlink");
    return 1;
  }

  int status = 0;
  {
    Modem modem(master, options, std::move(script));
    if (modem.Open())
      modem.Run();
    else
      status = 1;
  }
  // The link goes only while it is still ours.
  char now[4096];
  ssize_t n = readlink(options.link.c_str(), now, sizeof now - 1);
  if (n > 0 && std::string(now, static_cast<size_t>(n)) == target) unlink(options.link.c_str());
  close(slave);
  close(master);
  return status;
}
