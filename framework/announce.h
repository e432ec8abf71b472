// Tells a screen reader the result of a command without moving the focus.
// Where the focus stays put, the text is shown in a window's notification
// (an invisible object with the accessible role of one), which a screen
// reader speaks as it appears. Where the focus is on its way back (a dialog
// closing), the text becomes, until the focus moves on, the description of
// what receives it, so that it is spoken with it and not cut off by it. (A
// changed description alone is not enough: the desktop bridge of this Qt
// sends the object, not the text, with the change, and the reader drops it.)
#pragma once

#include <QString>

namespace zofrin {

// Says `text` to the screen reader, if one listens, once the focus has
// settled (a dialog that has just closed gives it back first).
void Announce(const QString& text);

}  // namespace zofrin
