// The help box of the installation dialog: what the two directories are for.
#pragma once

#include <QDialog>

namespace orvena {

class HelpDialog : public QDialog {
  Q_OBJECT
 public:
  explicit HelpDialog(QWidget* parent = nullptr);
};

}  // namespace orvena
