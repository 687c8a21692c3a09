// The completion box shown near the end of the installation.
#pragma once

#include <QDialog>

namespace orvena {

class DoneDialog : public QDialog {
  Q_OBJECT
 public:
  explicit DoneDialog(QWidget* parent = nullptr);
};

}  // namespace orvena
