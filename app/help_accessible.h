// What a screen reader reads of the user guide: a document whose parts are
// its headings (as headings, with their level), its paragraphs and list
// items, and its pictures, each named by its alternative text. The guide
// window's browser shows the same document; the toolkit would read it as
// one text in which every picture is an object replacement character and
// headings are only bold.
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
