// Tells a screen reader the result of a command without moving the focus:
// the text becomes, for a moment, the description of what has the focus,
// which a screen reader speaks when it changes. (A toolkit that announces
// texts of its own would be asked to do that instead.)
#pragma once

#include <QString>

namespace zofrin {

// Says `text` to the screen reader, if one listens, once the focus has
// settled (a dialog that has just closed gives it back first).
void Announce(const QString& text);

}  // namespace zofrin
