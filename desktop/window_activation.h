// Brings a window to the front on behalf of a request from another start.
// Desktops refuse to hand the focus to a program that merely asks for it;
// the launcher of the other start vouches for the user's action with an
// activation token (Wayland) or a startup id (X11), and the window passes
// it on here.
#pragma once

#include "desktop/session_instance.h"

class QWindow;

namespace zofrin {

// On Wayland the token goes where the toolkit takes it from when the window
// asks to be activated (XDG_ACTIVATION_TOKEN, used once). On X11 the
// window asks the window manager with the time the startup id carries, and
// the launcher's busy feedback for that id ends. Without either, or on other
// platforms, the window asks for the focus as it always would.
void ActivateWindow(QWindow* window, const Activation& activation);

// The time of the user's action that an X11 startup id carries
// ("..._TIME<number>"), or 0 when it carries none.
unsigned long StartupIdTime(const QString& startupId);

}  // namespace zofrin
