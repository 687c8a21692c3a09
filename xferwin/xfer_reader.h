// HandleXfer: the reader of the transfer status socket.  It lives on a thread
// of its own with an event loop, owns the socket and the record state, and
// tells the window what to show through queued signals only.  It reads when
// bytes arrive and tries to connect again once a second while no server
// answers; connected and idle it does not wake at all.
#pragma once

#include <QObject>
#include <QString>
#include <string>

#include "xferwin/xfer_records.h"

class QLocalSocket;
class QTimer;

class HandleXfer : public QObject {
  Q_OBJECT
 public:
  static constexpr int kRetryMs = 1000;

  explicit HandleXfer(const QString& socketPath, QObject* parent = nullptr);

 public slots:
  // Runs on the reader's thread once it has started: clears the window and
  // begins the first connection attempt.
  void Start();

 signals:
  void Percent(qint64 percent);
  void FileName(const QString& text);
  void Bytes(const QString& text);
  void Time(const QString& text);
  void Message(const QString& text);
  void Title(const QString& text);
  void Clear();

 private:
  void TryConnect();
  void Connected();
  void Failed();
  void Lost();
  void Read();
  void Post(const std::vector<XferPost>& posts);

  QString path_;
  QLocalSocket* socket_ = nullptr;  // created on the reader's thread
  QTimer* retry_ = nullptr;         // single shot: the next connection attempt
  XferRecords records_;
  std::string waiting_;             // bytes received and not yet taken
  bool connecting_ = false;
  bool waitingShown_ = false;       // "Waiting for pipe" is what the window shows
};
