#include "framework/rule_label.h"

#include <QAccessibleWidget>

namespace zofrin {
namespace {

// A separator with no name, as the toolkit's line frames are read.
QAccessibleInterface* MakeInterface(const QString&, QObject* object) {
  if (auto* rule = qobject_cast<RuleLabel*>(object)) {
    return new QAccessibleWidget(rule, QAccessible::Separator);
  }
  return nullptr;
}

}  // namespace

RuleLabel::RuleLabel(const QString& underscores, QWidget* parent) : QLabel(underscores, parent) {
  static const bool installed = [] {
    QAccessible::installFactory(&MakeInterface);
    return true;
  }();
  (void)installed;
  setTextFormat(Qt::PlainText);
}

}  // namespace zofrin
