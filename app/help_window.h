// The user guide, shipped inside the program and shown in its own window.
#pragma once

#include <QDialog>
#include <QMargins>
#include <QRect>

namespace zofrin {

class HelpWindow : public QDialog {
  Q_OBJECT

 public:
  explicit HelpWindow(QWidget* parent = nullptr);

  // Puts the window beside `owner`, inside the available area of the
  // owner's screen (see HelpWindowFrame).
  void PlaceBeside(const QWidget* owner);
};

// Where the help window goes, as the rectangle of its frame: beside `owner`
// (the main window's frame) where there is room, else over it, always
// inside `available` (the screen's area for windows) and never larger.
// `frame` is what the window manager adds around a window's contents.
QRect HelpWindowFrame(const QRect& owner, const QRect& available, const QMargins& frame);

}  // namespace zofrin
