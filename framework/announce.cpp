#include "framework/announce.h"

#include <QAccessible>
#include <QAccessibleWidget>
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

constexpr char kNotificationName[] = "zofrinNotification";

// A notification tells the application as its parent, not the window it
// lies in: a reader would speak a dialog's title and every label in it
// before the text.
class NotificationAccessible : public QAccessibleWidget {
 public:
  explicit NotificationAccessible(QWidget* widget)
      : QAccessibleWidget(widget, QAccessible::Notification) {}
  QAccessibleInterface* parent() const override {
    return QAccessible::queryAccessibleInterface(qApp);
  }
};

QAccessibleInterface* NotificationFactory(const QString& key, QObject* object) {
  if (key == QLatin1String("QWidget") && object->objectName() == QLatin1String(kNotificationName)) {
    return new NotificationAccessible(static_cast<QWidget*>(object));
  }
  return nullptr;
}

// The notification of `window`, made on first use: one pixel that draws
// nothing, takes no clicks and no focus.
QWidget* NotificationOf(QWidget* window) {
  if (auto* made = window->findChild<QWidget*>(QLatin1String(kNotificationName),
                                               Qt::FindDirectChildrenOnly)) {
    return made;
  }
  static const bool installed = [] {
    QAccessible::installFactory(&NotificationFactory);
    return true;
  }();
  (void)installed;
  auto* notification = new QWidget(window);
  notification->setObjectName(QLatin1String(kNotificationName));
  notification->setAttribute(Qt::WA_TransparentForMouseEvents);
  notification->setFocusPolicy(Qt::NoFocus);
  notification->setGeometry(0, 0, 1, 1);
  notification->hide();
  return notification;
}

// Shows `text` in the notification of the focus's window: a screen reader
// speaks a notification as it appears.
void Notify(QWidget* focus, const QString& text) {
  QWidget* notification = NotificationOf(focus->window());
  notification->hide();
  notification->setAccessibleName(text);
  notification->show();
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
      // The focus stays where it is: the description is there for Where
      // Am I, the notification is what is heard.
      SayOn(focus, text);
      Notify(focus, text);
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
