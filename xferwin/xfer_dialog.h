// The transfer status window: a fixed dialog laid out in dialog units of its
// 10-point sans-serif font, whose slots change the controls on the window
// thread as the reader thread's messages are delivered.
#pragma once

#include <QDialog>
#include <QRect>

class QLabel;
class QSlider;
struct XferPost;

class XferDlgProc : public QDialog {
  Q_OBJECT
 public:
  explicit XferDlgProc(QWidget* parent = nullptr);

  // The pixel rectangle of a rectangle given in dialog units with its origin
  // at the bottom left of the dialog, as the layout table gives them.
  QRect DialogRect(int x, int y, int w, int h) const;
  // Pixels per dialog unit, times 4 (x) and times 8 (y): the font's average
  // character width and its height.
  int unitX4() const { return unitX4_; }
  int unitY8() const { return unitY8_; }

 public slots:
  // One message of the reader: the slot below that it names.
  void Deliver(const XferPost& post);
  void ShowPercent(qint64 percent);            // the slider arm
  void ShowFileName(const QString& text);      // item 102
  void ShowBytes(const QString& text);         // item 104
  void ShowTime(const QString& text);          // item 103
  void ShowMessage(const QString& text);       // item 105
  void ShowTitle(const QString& text);         // the window title
  void ClearAll();                             // every item and the title empty, slider at 0

 private:
  QLabel* Text(const char* name, int x, int y, int w, int h, const QString& text = {});

  int unitX4_ = 4;
  int unitY8_ = 8;
  QSlider* progress_ = nullptr;
  QLabel* fileName_ = nullptr;
  QLabel* bytes_ = nullptr;
  QLabel* time_ = nullptr;
  QLabel* message_ = nullptr;
};
