/*
 * Makes the help browser readable by screen readers as a document of parts. An accessibility
 * factory, installed once when the first HelpBrowser is built, wraps each HelpBrowser in
 * HelpAccessible. On first query, HelpAccessible splits the browser's document into Parts, one per
 * non-empty block, each a heading, graphic, list item or paragraph, and registers a PartAccessible
 * for each. ShowGuide loads the markdown and copies each ![...] text onto its picture, so that
 * AlternativeText, and with it the spoken text, finds it.
 */
#include "app/help_accessible.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <vector>

namespace zofrin {
namespace {

// One block of the guide: a heading, a paragraph, a list item or a block
// that holds only a picture.
struct Part {
  QAccessible::Role role;
  QString text;
};

// The block's text as read: each picture in it is its alternative text.
QString SpokenText(const QTextBlock& block) {
  QString text;
  for (auto it = block.begin(); !it.atEnd(); ++it) {
    const QTextFragment fragment = it.fragment();
    if (fragment.charFormat().isImageFormat()) {
      text += AlternativeText(fragment.charFormat());
    } else {
      text += fragment.text();
    }
  }
  return text.trimmed();
}

// True only when the block holds at least one picture and nothing but whitespace besides; a block
// with no fragments is false.
bool OnlyPictures(const QTextBlock& block) {
  bool picture = false;
  for (auto it = block.begin(); !it.atEnd(); ++it) {
    if (it.fragment().charFormat().isImageFormat()) {
      picture = true;
    } else if (!it.fragment().text().trimmed().isEmpty()) {
      return false;
    }
  }
  return picture;
}

// Blocks with empty spoken text are dropped, so a picture with no alternative text gives no part.
std::vector<Part> Parts(const QTextDocument* document) {
  std::vector<Part> parts;
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    const QString text = SpokenText(block);
    if (text.isEmpty()) continue;
    Part part{QAccessible::Paragraph, text};
    // The checks run in order: a heading wins over a picture, and a list item that holds only a
    // picture is a Graphic.
    if (block.blockFormat().headingLevel() > 0) {
      part.role = QAccessible::Heading;
    } else if (OnlyPictures(block)) {
      part.role = QAccessible::Graphic;
    } else if (block.textList()) {
      part.role = QAccessible::ListItem;
    }
    parts.push_back(part);
  }
  return parts;
}

// A leaf with no QObject or geometry: it exposes only its role, its text as the Name and a
// read-only state, and points back to the document interface as parent.
class PartAccessible : public QAccessibleInterface {
 public:
  PartAccessible(QAccessibleInterface* document, Part part)
      : m_document(document), m_part(std::move(part)) {}
  bool isValid() const override { return true; }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return m_document->window(); }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override { return m_document; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text kind) const override {
    return kind == QAccessible::Name ? m_part.text : QString();
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override { return {}; }
  QAccessible::Role role() const override { return m_part.role; }
  QAccessible::State state() const override {
    QAccessible::State state;
    state.readOnly = true;
    return state;
  }

 private:
  QAccessibleInterface* m_document;
  Part m_part;
};

// The browser read as a document of parts. The parts are few and fixed
// once the guide is shown, so they are made when first asked for and kept.
class HelpAccessible : public QAccessibleWidget {
 public:
  explicit HelpAccessible(HelpBrowser* browser)
      : QAccessibleWidget(browser, QAccessible::Document) {}
  // The part interfaces are registered with QAccessible, so they are released here by id when the
  // document interface goes.
  ~HelpAccessible() override {
    for (QAccessible::Id id : m_ids) QAccessible::deleteAccessibleInterface(id);
  }
  int childCount() const override {
    Make();
    return static_cast<int>(m_ids.size());
  }
  QAccessibleInterface* child(int index) const override {
    Make();
    if (index < 0 || index >= static_cast<int>(m_ids.size())) return nullptr;
    return QAccessible::accessibleInterface(m_ids[static_cast<std::size_t>(index)]);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    Make();
    for (std::size_t i = 0; i < m_ids.size(); ++i) {
      if (QAccessible::accessibleInterface(m_ids[i]) == child) return static_cast<int>(i);
    }
    return -1;
  }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = true;
    return state;
  }

 private:
  // Builds the parts from whatever document the browser holds at the first call and never rebuilds
  // them. Every child query calls this first.
  void Make() const {
    if (m_made) return;
    m_made = true;
    // Building happens inside const queries, while each part needs a non-const parent pointer;
    // m_made and m_ids are mutable for the same reason.
    auto* self = const_cast<HelpAccessible*>(this);
    for (const Part& part : Parts(static_cast<HelpBrowser*>(widget())->document())) {
      m_ids.push_back(QAccessible::registerAccessibleInterface(new PartAccessible(self, part)));
    }
  }

  mutable bool m_made = false;
  mutable std::vector<QAccessible::Id> m_ids;
};

// Returning nullptr for any other object leaves it to the other factories and Qt's own interfaces.
QAccessibleInterface* MakeInterface(const QString&, QObject* object) {
  if (auto* browser = qobject_cast<HelpBrowser*>(object)) return new HelpAccessible(browser);
  return nullptr;
}

}  // namespace

QString AlternativeText(const QTextCharFormat& format) {
  return format.property(QTextFormat::ImageAltText).toString();
}

HelpBrowser::HelpBrowser(QWidget* parent) : QTextBrowser(parent) {
  // The static local runs the installation once per process, however many browsers are made.
  static const bool installed = [] {
    QAccessible::installFactory(&MakeInterface);
    return true;
  }();
  (void)installed;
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
  // Only the position, length and format of each picture are recorded here; the changes come in
  // the second loop.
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
    // Applying the format keeps the text length, so the positions recorded for the later pictures
    // remain valid.
    cursor.setPosition(picture.position);
    cursor.setPosition(picture.position + picture.length, QTextCursor::KeepAnchor);
    cursor.setCharFormat(picture.format);
  }
  // The alternative-text edits are not user changes, so the document is marked unmodified again.
  document()->setModified(false);
}

}  // namespace zofrin
