// The browser that shows the user guide. A screen reader reads it as the
// toolkit's own text browser is read: a read-only text with a caret that
// the arrow keys move line by line, so that a reader's say-all and its
// line, word and character keys all work on the guide.
//
// Its headings read as lines, not as headings. Outside web pages Orca
// names an object's role only when the object takes the focus, and its
// say-all reads one text object, going on to another only where the first
// says its text flows there. This Qt's desktop bridge can tell neither
// such a flow nor a heading's level, so heading objects of their own would
// stop say-all at every heading; one text that reads whole is kept.
// Where the desktop's help viewer and the installed guide are found, Help
// shows the guide there instead, with headings a reader moves by (see
// guide.h); this browser is what shows it otherwise.
#pragma once

#include <QString>
#include <QTextBrowser>

namespace zofrin {

class HelpBrowser : public QTextBrowser {
  Q_OBJECT

 public:
  explicit HelpBrowser(QWidget* parent = nullptr);
  // Shows `markdown`; each picture keeps the text in its ![...] as its
  // alternative text.
  void ShowGuide(const QString& markdown);
};

// The alternative text of the picture in `format`, or empty.
QString AlternativeText(const QTextCharFormat& format);

}  // namespace zofrin
