// Wiring of the window, its mailbox and its reader thread.
#include "xferwin/xfer_window.h"

#include "xferwin/xfer_reader.h"

XferWindow::XferWindow(const QString& socketPath)
    : delivery_(mailbox_.fd(), QSocketNotifier::Read), reader_(new HandleXfer(socketPath, &mailbox_)) {
  // The messages are delivered in their order on the window thread.
  QObject::connect(&delivery_, &QSocketNotifier::activated, &dialog_, [this] {
    for (const XferPost& post : mailbox_.Take()) dialog_.Deliver(post);
  });
  thread_.setObjectName("HandleXfer");
  reader_->moveToThread(&thread_);
  QObject::connect(&thread_, &QThread::started, reader_, &HandleXfer::Start);
  QObject::connect(&thread_, &QThread::finished, reader_, &QObject::deleteLater);
  thread_.start();
}

XferWindow::~XferWindow() { Stop(); }

void XferWindow::Stop() {
  thread_.quit();
  thread_.wait();
  // What the reader posted last is taken under the mailbox's lock, after
  // the reader's own last use of it: nothing of it is left to the
  // destructors.
  mailbox_.Take();
}
