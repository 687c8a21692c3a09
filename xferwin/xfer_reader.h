// HandleXfer: the reader of the transfer status socket.  It lives on a thread
// of its own with an event loop, owns the socket and the record state, and
// tells the window what to show only by posting messages to its mailbox.  It reads when
// bytes arrive and tries to connect again once a second while no server
// answers; connected and idle it does not wake at all.
#pragma once

#include <QObject>
#include <QString>
#include <string>

#include "xferwin/xfer_mailbox.h"
#include "xferwin/xfer_records.h"

class QLocalSocket;
class QTimer;

class HandleXfer : public QObject {
  Q_OBJECT
 public:
  static constexpr int kRetryMs = 1000;

  HandleXfer(const QString& socketPath, XferMailbox* window, QObject* parent = nullptr);
  // Closes a connection still open without telling the window.
  ~HandleXfer() override;

 public slots:
  // Runs on the reader's thread before its event loop: clears the window and
  // begins the first connection attempt.
  void Start();

 private:
  void TryConnect();
  void Connected();
  void Failed();
  void Lost();
  void Read();
  void Post(XferMsg msg, const char* text);

  QString path_;
  XferMailbox* window_;
  QLocalSocket* socket_ = nullptr;  // created on the reader's thread
  QTimer* retry_ = nullptr;         // single shot: the next connection attempt
  XferRecords records_;
  std::string waiting_;             // bytes received and not yet taken
  bool connecting_ = false;
  bool waitingShown_ = false;       // "Waiting for pipe" is what the window shows
};
