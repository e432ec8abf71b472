#include "framework/announce.h"

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "framework/list_pane.h"

namespace zofrin {
namespace {

constexpr char kOwnDescription[] = "zofrinOwnDescription";

// Gives a widget its own description back once it loses the focus.
class Restorer : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Only a move of the focus within the window ends what was said: while
    // windows change over (a file dialog closing) it stays to be read.
    const bool left = event->type() == QEvent::Hide ||
                      (event->type() == QEvent::FocusOut &&
                       static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason &&
                       static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason);
    if (left) {
      auto* widget = static_cast<QWidget*>(watched);
      widget->removeEventFilter(this);
      const QVariant own = widget->property(kOwnDescription);
      widget->setProperty(kOwnDescription, QVariant());
      if (own.isValid()) widget->setAccessibleDescription(own.toString());
    }
    return false;
  }
};

Restorer& TheRestorer() {
  static Restorer restorer;
  return restorer;
}

QWidget* SettledFocus() {
  QWidget* focus = QApplication::focusWidget();
  if (!focus || !focus->isVisible() || !focus->isActiveWindow()) return nullptr;
  return focus;
}

void SayOn(QWidget* focus, const QString& text) {
  // A list's focus is its caret's item, which says the text instead.
  if (auto* pane = qobject_cast<CListPane*>(focus)) {
    pane->Announce(text);
    return;
  }
  if (!focus->property(kOwnDescription).isValid()) {
    focus->setProperty(kOwnDescription, focus->accessibleDescription());
    focus->installEventFilter(&TheRestorer());
  }
  // Cleared first, so that the same text twice is heard twice.
  focus->setAccessibleDescription(QString());
  focus->setAccessibleDescription(text);
}

}  // namespace

void Announce(const QString& text) {
  if (!QAccessible::isActive() || text.isEmpty()) return;
  QTimer::singleShot(0, qApp, [text] {
    if (QWidget* focus = SettledFocus()) {
      SayOn(focus, text);
      return;
    }
    // The focus is on its way (a window is being activated): the text
    // waits for it, a few seconds at most.
    auto* waiting = new QObject(qApp);
    QObject::connect(qApp, &QApplication::focusChanged, waiting, [waiting, text] {
      if (QWidget* focus = SettledFocus()) {
        QObject::disconnect(qApp, &QApplication::focusChanged, waiting, nullptr);
        SayOn(focus, text);
        waiting->deleteLater();
      }
    });
    QTimer::singleShot(10000, waiting, &QObject::deleteLater);
  });
}

}  // namespace zofrin
