// Wiring of the window, its mailbox and its reader thread.
#include "xferwin/xfer_window.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QEventLoop>
#include <cstdint>

#include "xferwin/xfer_reader.h"

XferWindow::XferWindow(const QString& socketPath)
    : delivery_(mailbox_.fd(), QSocketNotifier::Read), stopFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  // The messages are delivered in their order on the window thread.
  QObject::connect(&delivery_, &QSocketNotifier::activated, &dialog_, [this] {
    for (const XferPost& post : mailbox_.Take()) dialog_.Deliver(post);
  });
  thread_ = std::thread(&XferWindow::Run, this, socketPath);
}

XferWindow::~XferWindow() {
  Stop();
  close(stopFd_);
}

void XferWindow::Run(QString socketPath) {
  QEventLoop loop;
  QSocketNotifier stop(stopFd_, QSocketNotifier::Read);
  QObject::connect(&stop, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
  HandleXfer reader(socketPath, &mailbox_);
  reader.Start();
  loop.exec();
}

void XferWindow::Stop() {
  if (!thread_.joinable()) return;
  const uint64_t one = 1;
  [[maybe_unused]] ssize_t n = write(stopFd_, &one, sizeof one);
  thread_.join();
  // What the reader posted last is not shown any more.
  mailbox_.Take();
}
