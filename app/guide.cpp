/*
 * Turns the README's guide into the two forms the help needs. GuideFromReadme cuts out the marked
 * part. MallardGuide lets QTextDocument parse that markdown, then walks its blocks, writing
 * headings as nested Mallard sections, list items as list elements and other blocks as paragraphs;
 * WriteInline writes each block's fragments and SectionId gives each section its id.
 * DesktopHelpCommand finds the installed page and the yelp viewer.
 */
#include "app/guide.h"

#include <QFileInfo>
#include <QFont>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QXmlStreamWriter>
#include <vector>

namespace zofrin {

// Both marks must be present, the end one after the start; otherwise the whole README comes back
// unchanged.
QString GuideFromReadme(const QString& readme) {
  const qsizetype begin = readme.indexOf(QStringLiteral("<!-- guide"));
  const qsizetype end = readme.indexOf(QStringLiteral("<!-- end of guide -->"));
  if (begin < 0 || end < begin) return readme;
  // The content starts on the line after the opening mark, so the rest of that comment line is
  // dropped.
  const qsizetype start = readme.indexOf(QLatin1Char('\n'), begin) + 1;
  return QStringLiteral("# Zofrin\n\n") + readme.mid(start, end - start);
}

namespace {

// A section's id: its title in small letters, with a hyphen for each run
// of other characters, made unique among the page's ids.
QString SectionId(const QString& title, QSet<QString>& taken) {
  // Only ASCII letters and digits are kept, so "Finding Addresses!" becomes "finding-addresses".
  // Non-ASCII letters count as separators, and a hyphen is never written first.
  QString id;
  for (const QChar c : title.toLower()) {
    if (c.isLetterOrNumber() && c.unicode() < 0x80) {
      id += c;
    } else if (!id.isEmpty() && !id.endsWith(QLatin1Char('-'))) {
      id += QLatin1Char('-');
    }
  }
  while (id.endsWith(QLatin1Char('-'))) id.chop(1);
  if (id.isEmpty()) id = QStringLiteral("section");
  QString unique = id;
  // A repeated title gets a number: a second "Finding Addresses" becomes "finding-addresses-2", a
  // third "-3".
  for (int n = 2; taken.contains(unique); ++n) unique = id + QStringLiteral("-%1").arg(n);
  taken.insert(unique);
  return unique;
}

// A block's text as Mallard inline content: links, emphasis, code and
// pictures, each fragment in the elements its format asks for. A heading's
// own boldness is no emphasis.
void WriteInline(QXmlStreamWriter& xml, const QTextBlock& block,
                 const QHash<QString, QString>& alternatives) {
  // Headings are drawn bold by the markdown reader, so in a heading bold is not written as strong
  // emphasis.
  const bool heading = block.blockFormat().headingLevel() > 0;
  for (auto it = block.begin(); !it.atEnd(); ++it) {
    const QTextFragment fragment = it.fragment();
    const QTextCharFormat format = fragment.charFormat();
    if (format.isImageFormat()) {
      const QString source = format.toImageFormat().name();
      xml.writeStartElement(QStringLiteral("media"));
      xml.writeAttribute(QStringLiteral("type"), QStringLiteral("image"));
      xml.writeAttribute(QStringLiteral("src"),
                         QStringLiteral("figures/") + QFileInfo(source).fileName());
      // The text inside is the picture's alternative text.
      xml.writeCharacters(alternatives.value(source));
      xml.writeEndElement();
      continue;
    }
    QString text = fragment.text();
    text.replace(QChar::LineSeparator, QLatin1Char(' '));
    text.replace(QChar::ParagraphSeparator, QLatin1Char(' '));
    // Counts the elements opened for this fragment (link, strong, emphasis, code, nested in that
    // order) so exactly that many are closed after its text.
    int open = 0;
    if (format.isAnchor() && !format.anchorHref().isEmpty()) {
      xml.writeStartElement(QStringLiteral("link"));
      xml.writeAttribute(QStringLiteral("href"), format.anchorHref());
      ++open;
    }
    if (!heading && format.fontWeight() >= QFont::Bold) {
      xml.writeStartElement(QStringLiteral("em"));
      xml.writeAttribute(QStringLiteral("style"), QStringLiteral("strong"));
      ++open;
    }
    if (format.fontItalic()) {
      xml.writeStartElement(QStringLiteral("em"));
      ++open;
    }
    if (format.fontFixedPitch()) {
      xml.writeStartElement(QStringLiteral("code"));
      ++open;
    }
    xml.writeCharacters(text);
    for (; open > 0; --open) xml.writeEndElement();
  }
}

}  // namespace

QString MallardGuide(const QString& markdown) {
  QTextDocument document;
  document.setMarkdown(markdown);
  // The markdown reader does not keep a picture's text; it is taken from
  // the ![...] before the picture's file name.
  static const QRegularExpression picture(QStringLiteral("!\\[([^\\]]*)\\]\\(([^)\\s]+)"));
  // Keyed by image source, with the bracketed text as value; when one source appears twice, the
  // later text wins.
  QHash<QString, QString> alternatives;
  for (const QRegularExpressionMatch& match : picture.globalMatch(markdown)) {
    alternatives.insert(match.captured(2), match.captured(1));
  }

  QString page;
  QXmlStreamWriter xml(&page);
  xml.writeStartDocument();
  xml.writeDefaultNamespace(QStringLiteral("http://projectmallard.org/1.0/"));
  xml.writeStartElement(QStringLiteral("page"));
  xml.writeAttribute(QStringLiteral("type"), QStringLiteral("topic"));
  xml.writeAttribute(QStringLiteral("id"), QStringLiteral("index"));

  // The levels of the page (1) and the sections open in it, and whether
  // each has had a section of its own yet.
  struct Open {
    int level;
    bool has_sections;
  };
  // A stack of the open page and sections; the page entry at level 1 is never popped.
  std::vector<Open> open{{1, false}};
  bool titled = false;
  QSet<QString> ids;
  const QTextList* list = nullptr;
  auto close_list = [&] {
    if (list) xml.writeEndElement();
    list = nullptr;
  };

  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    const int level = block.blockFormat().headingLevel();
    if (level > 0) {
      close_list();
      // Only the first level-1 heading becomes the page title; any later one starts a section
      // directly under the page.
      if (level == 1 && !titled) {
        xml.writeStartElement(QStringLiteral("title"));
        WriteInline(xml, block, alternatives);
        xml.writeEndElement();
        titled = true;
        continue;
      }
      // Closes every open section at this heading's level or deeper. With ## A, ### B, ## C,
      // reaching C closes B (level 3) and A (level 2), so C becomes A's sibling.
      while (open.size() > 1 && open.back().level >= level) {
        xml.writeEndElement();
        open.pop_back();
      }
      // The links element is written once per parent, just before its first child section.
      if (!open.back().has_sections) {
        xml.writeEmptyElement(QStringLiteral("links"));
        xml.writeAttribute(QStringLiteral("type"), QStringLiteral("section"));
        open.back().has_sections = true;
      }
      xml.writeStartElement(QStringLiteral("section"));
      xml.writeAttribute(QStringLiteral("id"), SectionId(block.text(), ids));
      xml.writeStartElement(QStringLiteral("title"));
      WriteInline(xml, block, alternatives);
      xml.writeEndElement();
      open.push_back({level, false});
      continue;
    }
    // Skips blocks with no fragments and only blank text.
    if (block.text().trimmed().isEmpty() && block.begin() == block.end()) continue;
    if (const QTextList* in = block.textList()) {
      // List items are grouped by the identity of their QTextList, so adjacent items of one list
      // share a single list element. Only decimal lists are marked as numbered.
      if (in != list) {
        close_list();
        xml.writeStartElement(QStringLiteral("list"));
        const QTextListFormat::Style style = in->format().style();
        if (style == QTextListFormat::ListDecimal) {
          xml.writeAttribute(QStringLiteral("type"), QStringLiteral("numbered"));
        }
        list = in;
      }
      xml.writeStartElement(QStringLiteral("item"));
      xml.writeStartElement(QStringLiteral("p"));
      WriteInline(xml, block, alternatives);
      xml.writeEndElement();
      xml.writeEndElement();
      continue;
    }
    close_list();
    xml.writeStartElement(QStringLiteral("p"));
    WriteInline(xml, block, alternatives);
    xml.writeEndElement();
  }
  // Closes any list still open; writeEndDocument then closes whatever sections and the page remain
  // open.
  close_list();
  xml.writeEndDocument();
  return page;
}

// Returns nothing unless the page exists under help/C/zofrin in a generic data folder and yelp is
// on the path; otherwise returns yelp with the help: address of the guide.
std::optional<QStringList> DesktopHelpCommand() {
  const QString page = QStringLiteral("help/C/%1/index.page").arg(QLatin1String(kGuideName));
  if (QStandardPaths::locate(QStandardPaths::GenericDataLocation, page).isEmpty()) return {};
  const QString viewer = QStandardPaths::findExecutable(QStringLiteral("yelp"));
  if (viewer.isEmpty()) return {};
  return QStringList{viewer, QStringLiteral("help:") + QLatin1String(kGuideName)};
}

}  // namespace zofrin
