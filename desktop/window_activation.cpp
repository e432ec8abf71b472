/*
 * Raises a window for another start's request, passing on that start's proof of a user action.
 * ActivateWindow chooses by platform. On Wayland the token goes into XDG_ACTIVATION_TOKEN before
 * the usual activation request. On xcb, ActivateOnX11 ends the launcher's startup feedback and
 * sends _NET_ACTIVE_WINDOW with the time carried in the startup id. Any other case falls back to
 * raise and requestActivate.
 */
#include "desktop/window_activation.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace zofrin {
namespace {

// This is a blocking round trip that creates the atom if it is missing. A failure gives
// XCB_ATOM_NONE.
xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  const xcb_intern_atom_cookie_t cookie =
      xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
  if (!reply) return XCB_ATOM_NONE;
  const xcb_atom_t atom = reply->atom;
  std::free(reply);
  return atom;
}

xcb_window_t RootOf(xcb_connection_t* connection, xcb_window_t window) {
  xcb_query_tree_reply_t* reply =
      xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
  if (!reply) return XCB_WINDOW_NONE;
  const xcb_window_t root = reply->root;
  std::free(reply);
  return root;
}

// The startup notification message "remove: ID=...", sent to the root
// window in pieces of 20 bytes, tells the launcher the start is over.
void EndStartupFeedback(xcb_connection_t* connection, xcb_window_t root,
                        const QByteArray& startupId) {
  // "remove: ID=" is 11 bytes, so a 30-byte id gives a 41-byte message. Counted with the zero
  // byte, it is sent in pieces of 20, 20 and 2 bytes.
  const QByteArray message = "remove: ID=" + startupId;
  const xcb_atom_t begin = Atom(connection, "_NET_STARTUP_INFO_BEGIN");
  const xcb_atom_t more = Atom(connection, "_NET_STARTUP_INFO");
  const int length = static_cast<int>(message.size()) + 1;  // with the closing zero byte
  for (int sent = 0; sent < length; sent += 20) {
    // Zero-initialized, so a short last piece is padded with zero bytes.
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 8;
    event.window = root;
    event.type = sent == 0 ? begin : more;
    const int piece = std::min(20, length - sent);
    std::memcpy(event.data.data8, message.constData() + sent, static_cast<size_t>(piece));
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE,
                   reinterpret_cast<const char*>(&event));
  }
}

// _NET_ACTIVE_WINDOW from an application (source 1), with the time of the
// user's action, which the window manager weighs against the focused
// window's last use.
void RequestActiveWindow(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window,
                         uint32_t time) {
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  event.type = Atom(connection, "_NET_ACTIVE_WINDOW");
  // Field 2 names no currently active window of this program.
  event.data.data32[0] = 1;
  event.data.data32[1] = time;
  event.data.data32[2] = XCB_WINDOW_NONE;
  xcb_send_event(connection, 0, root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&event));
}

// Answers false when the window must ask the usual way.
bool ActivateOnX11(QWindow* window, const QString& startupId) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !x11->connection() || startupId.isEmpty()) return false;
  xcb_connection_t* connection = x11->connection();
  // winId creates the native window if it does not exist yet.
  const auto id = static_cast<xcb_window_t>(window->winId());
  const xcb_window_t root = RootOf(connection, id);
  if (root == XCB_WINDOW_NONE) return false;
  // The feedback ends whenever the root is found, even when the id carries no time.
  EndStartupFeedback(connection, root, startupId.toUtf8());
  const unsigned long time = StartupIdTime(startupId);
  if (time != 0) RequestActiveWindow(connection, root, id, static_cast<uint32_t>(time));
  xcb_flush(connection);
  // Without a time no request was sent, so the caller asks the usual way.
  return time != 0;
}

}  // namespace

// For "launch-7_TIME45678" the text after the last "_TIME" is "45678", giving 45678. A non-numeric
// tail, or a value above 32 bits, gives 0.
unsigned long StartupIdTime(const QString& startupId) {
  const qsizetype at = startupId.lastIndexOf(QStringLiteral("_TIME"));
  if (at < 0) return 0;
  bool ok = false;
  const unsigned long time = startupId.mid(at + 5).toULong(&ok);
  return ok && time <= 0xffffffffUL ? time : 0;
}

void ActivateWindow(QWindow* window, const Activation& activation) {
  if (!window) return;
  const QString platform = QGuiApplication::platformName();
  // The token is only set here. The requestActivate below is where the toolkit uses it.
  if (platform.startsWith(QStringLiteral("wayland")) && !activation.token.isEmpty()) {
    qputenv("XDG_ACTIVATION_TOKEN", activation.token.toUtf8());
  } else if (platform == QStringLiteral("xcb") && ActivateOnX11(window, activation.startupId)) {
    // _NET_ACTIVE_WINDOW has already been sent, so requestActivate is skipped.
    window->raise();
    return;
  }
  window->raise();
  window->requestActivate();
}

}  // namespace zofrin
