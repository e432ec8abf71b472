// The user guide has one source, the part of the README between its guide
// marks. The program's own help window shows it as markdown; for the
// desktop's help viewer it is turned into a Mallard page when the program
// is built, and installed where that viewer looks for the help of programs.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace zofrin {

// The name the guide is installed under, in help/C/<name>/, and the
// address the help viewer opens it by.
inline constexpr char kGuideName[] = "zofrin";

// The guide in `readme`, under the program's name as its heading; the
// whole of `readme` when it has no guide marks.
QString GuideFromReadme(const QString& readme);

// `markdown` as a Mallard page with the id "index": its first-level heading
// is the page's title, every lower heading begins a section that ends at
// the next heading of its level or above, and a page or section that has
// sections lists links to them before the first. Paragraphs, lists, bold,
// italic, code and links keep their kind; a picture becomes a picture in
// figures/ under its own file name, with the text of its ![...] as its
// alternative text.
QString MallardGuide(const QString& markdown);

// The desktop's help viewer and its arguments for showing the installed
// guide, or nothing when there is no viewer or the guide is not installed
// where the desktop looks for help (the data folders of the XDG base
// directories).
std::optional<QStringList> DesktopHelpCommand();

}  // namespace zofrin
