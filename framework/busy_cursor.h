// Shows the busy cursor for the lifetime of the object.
#pragma once

#include <QApplication>
#include <QCursor>
#include <QWidget>

namespace zofrin {

class BusyCursor {
 public:
  // Given a window, long work that follows a dialog or message box draws
  // that window again first: where the box was closed, the window shows
  // itself, not the box's last picture, while the work holds the program.
  explicit BusyCursor(QWidget* repaintFirst = nullptr) {
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    if (repaintFirst && repaintFirst->isVisible()) repaintFirst->window()->repaint();
  }
  ~BusyCursor() { QApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace zofrin
