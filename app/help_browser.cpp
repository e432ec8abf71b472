#include "app/help_browser.h"

#include <QHash>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <vector>

namespace zofrin {

QString AlternativeText(const QTextCharFormat& format) {
  return format.property(QTextFormat::ImageAltText).toString();
}

HelpBrowser::HelpBrowser(QWidget* parent) : QTextBrowser(parent) {
  // The arrow keys move a caret through the text, as a screen reader reads
  // it, rather than scroll it.
  setTextInteractionFlags(Qt::TextBrowserInteraction | Qt::TextSelectableByKeyboard);
}

void HelpBrowser::ShowGuide(const QString& markdown) {
  setMarkdown(markdown);
  // The text in ![...] is each picture's alternative text; it is put on the
  // picture itself, whatever the markdown reader kept of it.
  static const QRegularExpression picture(QStringLiteral("!\\[([^\\]]*)\\]\\(([^)\\s]+)"));
  QHash<QString, QString> alternatives;
  for (const QRegularExpressionMatch& match : picture.globalMatch(markdown)) {
    alternatives.insert(match.captured(2), match.captured(1));
  }
  // The pictures are found first and changed after, as a change splits
  // and joins the fragments being walked.
  struct Found {
    int position, length;
    QTextImageFormat format;
  };
  std::vector<Found> found;
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (fragment.charFormat().isImageFormat()) {
        found.push_back(
            {fragment.position(), fragment.length(), fragment.charFormat().toImageFormat()});
      }
    }
  }
  for (Found& picture : found) {
    const QString alternative = alternatives.value(picture.format.name());
    if (alternative.isEmpty()) continue;
    picture.format.setProperty(QTextFormat::ImageAltText, alternative);
    QTextCursor cursor(document());
    cursor.setPosition(picture.position);
    cursor.setPosition(picture.position + picture.length, QTextCursor::KeepAnchor);
    cursor.setCharFormat(picture.format);
  }
  document()->setModified(false);
}

}  // namespace zofrin
