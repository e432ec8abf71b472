// The system Clipboard's plain text, as program text (Windows-1252 bytes).
//
// A whole list may be copied, and a text of hundreds of megabytes pasted:
// the Clipboard keeps the program's own text as its bytes, converted only
// when another program asks for it, and text from another program is
// handed over away from the interface thread (ClipboardText).
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace zofrin {

// Puts `text` on the Clipboard. It is kept as it is, not converted: a
// program that pastes it gets it as Unicode.
void PutClipboardText(std::string text);
// True while the Clipboard offers text.
bool ClipboardHasText();
// The Clipboard's text up to its first zero character, with characters the
// code page lacks as '?'; nothing when it offers no text.
std::optional<std::string> GetClipboardText();

// The Clipboard's text, taken on the interface thread at once and read
// later on any thread, the work of a job: the program's own text is
// shared, not copied; another program's is asked for over the X11
// connection of the reading thread itself, so that its transfer holds no
// window up.
class ClipboardText {
 public:
  // Nothing when the Clipboard offers no text.
  static std::optional<ClipboardText> Take();
  // The text as GetClipboardText gives it. `check` is called now and then
  // while another program hands the text over; it may throw to stop the
  // wait (a Cancel).
  std::string Read(const std::function<void()>& check) const;

 private:
  std::shared_ptr<const std::string> m_own;
  std::optional<QString> m_unicode;
  bool m_fromX11 = false;
};

}  // namespace zofrin
