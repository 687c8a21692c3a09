// The transfer status window with its reader thread: the dialog on the
// calling (window) thread, HandleXfer on a thread of its own that runs a
// Qt event loop, and the mailbox between them, whose wake-up the window
// thread's event loop watches.  The reader thread is a std::thread: it
// makes everything of the reader inside itself and destroys it there, and
// ending the window wakes its loop through an eventfd and joins it.
#pragma once

#include <QSocketNotifier>
#include <QString>
#include <thread>

#include "xferwin/xfer_dialog.h"
#include "xferwin/xfer_mailbox.h"

class XferWindow {
 public:
  explicit XferWindow(const QString& socketPath);
  ~XferWindow();
  XferWindow(const XferWindow&) = delete;
  XferWindow& operator=(const XferWindow&) = delete;

  XferDlgProc& dialog() { return dialog_; }
  // Stops the reader thread and joins it; safe to call more than once.
  void Stop();

 private:
  void Run(QString socketPath);  // the reader thread

  XferMailbox mailbox_;
  XferDlgProc dialog_;
  QSocketNotifier delivery_;
  int stopFd_;  // eventfd: written once to end the reader's loop
  std::thread thread_;
};
