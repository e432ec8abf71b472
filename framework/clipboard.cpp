#include "framework/clipboard.h"

#include <poll.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "address/codepage.h"
#include "framework/text_codec.h"

namespace zofrin {
namespace {

const QString kPlainText = QStringLiteral("text/plain");

// The program's own text on the Clipboard: its bytes, shared with whoever
// reads them inside the program, converted to Unicode only for a program
// that asks.
class ProgramTextMime : public QMimeData {
 public:
  explicit ProgramTextMime(std::string text)
      : m_text(std::make_shared<const std::string>(std::move(text))) {}
  const std::shared_ptr<const std::string>& Text() const { return m_text; }
  QStringList formats() const override { return {kPlainText}; }
  bool hasFormat(const QString& mimeType) const override { return mimeType == kPlainText; }

 protected:
  QVariant retrieveData(const QString& mimeType, QMetaType) const override {
    if (mimeType != kPlainText) return {};
    return FromProgramText(*m_text);
  }

 private:
  std::shared_ptr<const std::string> m_text;
};

// The Clipboard's text is only searched for addresses: it ends at its first
// zero character, and what the code page lacks becomes what the scanner
// should see in its place.
std::string ScanTextUpToZero(QString text) {
  const qsizetype zero = text.indexOf(QChar(0));
  if (zero >= 0) text.truncate(zero);
  return Utf16ToScanText(
      std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), text.size()));
}

// An X11 connection of the reading thread's own, closed at its end.
struct X11Connection {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  X11Connection() = default;
  X11Connection(const X11Connection&) = delete;
  X11Connection& operator=(const X11Connection&) = delete;
  ~X11Connection() { xcb_disconnect(c); }
};

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  if (!reply) return XCB_ATOM_NONE;
  const xcb_atom_t atom = reply->atom;
  std::free(reply);
  return atom;
}

struct FreeReply {
  void operator()(void* p) const { std::free(p); }
};
using Event = std::unique_ptr<xcb_generic_event_t, FreeReply>;

// How long the owner may stay silent before it is given up on.
constexpr auto kOwnerSilence = std::chrono::seconds(10);

// The next event that `wanted` accepts; null when the owner stayed silent
// too long or the connection broke. `check` is called between waits.
template <class Wanted>
Event WaitFor(xcb_connection_t* c, const Wanted& wanted, const std::function<void()>& check) {
  auto deadline = std::chrono::steady_clock::now() + kOwnerSilence;
  pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
  for (;;) {
    while (Event event{xcb_poll_for_event(c)}) {
      if (wanted(event.get())) return event;
    }
    if (xcb_connection_has_error(c) || std::chrono::steady_clock::now() > deadline) return nullptr;
    check();
    ::poll(&fd, 1, 50);
  }
}

// The selection's text in `target`'s form, asked for and handed over
// through a property of a window of our own, in pieces (INCR) when the
// owner sends it so. Nothing when the owner cannot give that form.
std::optional<std::string> ReadX11Selection(xcb_connection_t* c, xcb_window_t window,
                                            xcb_atom_t selection, xcb_atom_t target,
                                            xcb_atom_t property, xcb_atom_t incr,
                                            const std::function<void()>& check) {
  xcb_convert_selection(c, window, selection, target, property, XCB_CURRENT_TIME);
  xcb_flush(c);
  const Event notified = WaitFor(
      c,
      [&](xcb_generic_event_t* event) {
        return (event->response_type & 0x7F) == XCB_SELECTION_NOTIFY &&
               reinterpret_cast<xcb_selection_notify_event_t*>(event)->requestor == window;
      },
      check);
  if (!notified ||
      reinterpret_cast<xcb_selection_notify_event_t*>(notified.get())->property == XCB_ATOM_NONE) {
    return std::nullopt;
  }
  // Read and deleted at once: deleting tells an owner sending in pieces to
  // send the next.
  auto take = [&](std::string& into) -> std::optional<xcb_atom_t> {
    std::unique_ptr<xcb_get_property_reply_t, FreeReply> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4),
        nullptr));
    if (!reply) return std::nullopt;
    const int length = xcb_get_property_value_length(reply.get());
    const void* value = xcb_get_property_value(reply.get());
    if (reply->type == incr) {
      // An owner that sends in pieces tells first how much at least it
      // sends: room for that much saves copying the text as it grows.
      std::uint32_t announced = 0;
      if (reply->format == 32 && length >= 4) std::memcpy(&announced, value, sizeof announced);
      try {
        into.reserve(announced);
      } catch (const std::bad_alloc&) {
        // Only a hint: the text still grows as it comes.
      }
    } else if (length > 0) {
      into.append(static_cast<const char*>(value), static_cast<std::size_t>(length));
    }
    xcb_flush(c);
    return reply->type;
  };
  std::string text;
  const std::optional<xcb_atom_t> type = take(text);
  if (!type) return std::nullopt;
  if (*type != incr) return text;
  for (;;) {
    const Event more = WaitFor(
        c,
        [&](xcb_generic_event_t* event) {
          if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return false;
          const auto* change = reinterpret_cast<xcb_property_notify_event_t*>(event);
          return change->window == window && change->atom == property &&
                 change->state == XCB_PROPERTY_NEW_VALUE;
        },
        check);
    if (!more) return std::nullopt;
    const std::size_t before = text.size();
    if (!take(text)) return std::nullopt;
    if (text.size() == before) return text;  // an empty piece ends the text
  }
}

// The Clipboard's text from its owner, another program, as program text.
std::string ReadX11Clipboard(const std::function<void()>& check) {
  const X11Connection connection;
  xcb_connection_t* c = connection.c;
  if (xcb_connection_has_error(c)) return {};
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_window_t window = xcb_generate_id(c);
  const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, XCB_CW_EVENT_MASK, &events);
  const xcb_atom_t clipboard = Atom(c, "CLIPBOARD"), utf8 = Atom(c, "UTF8_STRING");
  const xcb_atom_t property = Atom(c, "ZOFRIN_CLIPBOARD"), incr = Atom(c, "INCR");
  std::string text;
  if (std::optional<std::string> bytes =
          ReadX11Selection(c, window, clipboard, utf8, property, incr, check)) {
    bytes->resize(std::min(bytes->size(), bytes->find('\0')));
    text = Utf8ToScanText(std::move(*bytes));
  } else if (std::optional<std::string> latin1 =
                 ReadX11Selection(c, window, clipboard, XCB_ATOM_STRING, property, incr, check)) {
    latin1->resize(std::min(latin1->size(), latin1->find('\0')));
    for (char& byte : *latin1) byte = CodePointToScanText(static_cast<unsigned char>(byte));
    text = std::move(*latin1);
  }
  xcb_destroy_window(c, window);
  return text;
}

}  // namespace

void PutClipboardText(std::string text) {
  QApplication::clipboard()->setMimeData(new ProgramTextMime(std::move(text)));
}

bool ClipboardHasText() {
  const QMimeData* data = QApplication::clipboard()->mimeData();
  return data != nullptr && data->hasText();
}

std::optional<std::string> GetClipboardText() {
  std::optional<ClipboardText> text = ClipboardText::Take();
  if (!text) return std::nullopt;
  return text->Read([] {});
}

std::optional<ClipboardText> ClipboardText::Take() {
  QClipboard* clipboard = QApplication::clipboard();
  const QMimeData* data = clipboard->mimeData();
  if (data == nullptr || !data->hasText()) return std::nullopt;
  ClipboardText text;
  if (const auto* own = dynamic_cast<const ProgramTextMime*>(data)) {
    text.m_own = own->Text();
  } else if (QGuiApplication::platformName() == QStringLiteral("xcb") &&
             !clipboard->ownsClipboard()) {
    text.m_fromX11 = true;
  } else {
    text.m_unicode = data->text();
  }
  return text;
}

std::string ClipboardText::Read(const std::function<void()>& check) const {
  if (m_own) return m_own->substr(0, m_own->find('\0'));
  if (m_fromX11) return ReadX11Clipboard(check);
  return m_unicode ? ScanTextUpToZero(*m_unicode) : std::string();
}

}  // namespace zofrin
