// The one place where a failed command ends. Every menu and toolbar
// command, every dialog button and every request from outside (an open
// request, a drop) runs inside RunGuarded: a failure it does not handle
// itself abandons it, is shown in the error box, and the program runs on.
// No exception ever reaches Qt's event loop.
#pragma once

#include <QAbstractButton>
#include <QObject>
#include <exception>
#include <stdexcept>
#include <string>

namespace zofrin {

// Where a command came from, which decides the text shown for a failure
// that carries no message of its own.
enum class CommandSource {
  kMenu,          // a menu item, a toolbar button, a shortcut: "Command failed."
  kDialogButton,  // a button in a dialog: "Internal application error."
};

// A failure with a message meant for the user, in the program's code page.
class CommandError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Shows the error box for `failure`: the failure's own message, "Out of
// memory." when memory ran out, the source's text otherwise. Never throws.
void ReportCommandFailure(QWidget* parent, CommandSource source,
                          std::exception_ptr failure) noexcept;

// Runs `command`; answers false when it failed (after the error box).
template <class Command>
bool RunGuarded(QWidget* parent, CommandSource source, Command&& command) noexcept {
  try {
    command();
    return true;
  } catch (...) {
    ReportCommandFailure(parent, source, std::current_exception());
    return false;
  }
}

// Runs `handler` of `dialog` through RunGuarded, as a dialog button, when
// `button` is clicked. Should it fail, `afterFailure` (if given) shows the
// dialog as the failure left it.
template <class Dialog, class Base>
void ConnectButton(QAbstractButton* button, Dialog* dialog, void (Base::*handler)(),
                   void (Base::*afterFailure)() = nullptr) {
  QObject::connect(button, &QAbstractButton::clicked, dialog, [dialog, handler, afterFailure] {
    const bool done =
        RunGuarded(dialog, CommandSource::kDialogButton, [&] { (dialog->*handler)(); });
    if (!done && afterFailure) {
      RunGuarded(dialog, CommandSource::kDialogButton, [&] { (dialog->*afterFailure)(); });
    }
  });
}

}  // namespace zofrin
