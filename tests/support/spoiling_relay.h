// A line between the engine and a peer program that spoils bytes or cuts
// the connection, for the transfer tests: copies bytes both ways, flips a
// bit in or drops about one byte in `every`, hangs up after a number of
// bytes toward the engine.
#pragma once

#include <atomic>
#include <random>
#include <string>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// Copies bytes between the line's far end and a peer program.  With `every`
// set, about one byte in `every` in each direction is spoiled: one bit
// flipped or the byte dropped, as a seeded generator decides.  With
// `cutAfter` set, the line is cut once that many bytes went toward the
// engine.  When the peer program ends, the line is hung up after what it
// said last.
class SpoilingRelay {
 public:
  SpoilingRelay(int lineFd, int peerFd, unsigned every, long cutAfter, unsigned seed)
      : line_(lineFd), peer_(peerFd), every_(every), cutAfter_(cutAfter), gen_(seed) {
    thread_ = std::thread([this] { Run(); });
  }
  ~SpoilingRelay() {
    stop_ = true;
    thread_.join();
    ::close(peer_);
  }
  long spoiled() const { return spoiled_; }

 private:
  struct Direction {
    int from, to;
    std::string pending;
    bool ended = false;
  };

  void Spoil(const char* data, ssize_t n, std::string* out) {
    for (ssize_t i = 0; i < n; ++i) {
      char c = data[i];
      if (every_ && gen_() % every_ == 0) {
        ++spoiled_;
        if (gen_() & 1) continue;  // dropped
        c = static_cast<char>(c ^ (1 << (gen_() % 8)));
      }
      out->push_back(c);
    }
  }

  void Run() {
    Direction toEngine{peer_, line_, {}, false}, toPeer{line_, peer_, {}, false};
    long forwarded = 0;
    while (!stop_) {
      // A direction reads again only once it has passed on what it holds, so
      // the relay adds no more buffering than a line would.
      auto reading = [](const Direction& d) { return static_cast<short>(d.ended || !d.pending.empty() ? 0 : POLLIN); };
      pollfd fds[4] = {{peer_, reading(toEngine), 0},
                       {line_, reading(toPeer), 0},
                       {line_, static_cast<short>(toEngine.pending.empty() ? 0 : POLLOUT), 0},
                       {peer_, static_cast<short>(toPeer.pending.empty() ? 0 : POLLOUT), 0}};
      if (::poll(fds, 4, 50) <= 0) continue;
      char buffer[16384];
      for (Direction* d : {&toEngine, &toPeer}) {
        pollfd& in = d == &toEngine ? fds[0] : fds[1];
        pollfd& out = d == &toEngine ? fds[2] : fds[3];
        if (in.revents & (POLLIN | POLLHUP | POLLERR)) {
          ssize_t n = ::read(d->from, buffer, sizeof buffer);
          if (n <= 0)
            d->ended = true;
          else
            Spoil(buffer, n, &d->pending);
        }
        if (out.revents & (POLLOUT | POLLERR | POLLHUP)) {
          ssize_t n = ::send(d->to, d->pending.data(), d->pending.size(), MSG_NOSIGNAL);
          if (n < 0) {
            d->pending.clear();
            d->ended = true;
          } else {
            if (d == &toEngine) forwarded += n;
            d->pending.erase(0, static_cast<size_t>(n));
          }
        }
      }
      if (cutAfter_ > 0 && forwarded >= cutAfter_) {
        ::shutdown(line_, SHUT_RDWR);
        ::shutdown(peer_, SHUT_RDWR);
        return;
      }
      if (toEngine.ended && toEngine.pending.empty()) {
        ::shutdown(line_, SHUT_RDWR);
        return;
      }
    }
  }

  int line_, peer_;
  unsigned every_;
  long cutAfter_;
  std::mt19937 gen_;
  std::atomic<bool> stop_{false};
  std::atomic<long> spoiled_{0};
  std::thread thread_;
};

