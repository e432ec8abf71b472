// A rule drawn as a line of underscores under a count line. It is drawn
// as text, yet it is only a separator: assistive technology is told so, and
// reads no text from it.
#pragma once

#include <QLabel>
#include <QString>

namespace zofrin {

class RuleLabel : public QLabel {
  Q_OBJECT

 public:
  RuleLabel(const QString& underscores, QWidget* parent);
};

}  // namespace zofrin
