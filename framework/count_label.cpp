#include "framework/count_label.h"

#include <QFontMetrics>

namespace zofrin {
namespace {

// The largest size of `font`, down from its own, at which `text` is no wider
// than `room` pixels. Steps of a quarter point keep the text close to the
// form's size; a font given in pixels steps by one pixel.
QFont FittingFont(QFont font, const QString& text, int room) {
  while (QFontMetrics(font).horizontalAdvance(text) > room) {
    if (font.pointSizeF() > 0) {
      if (font.pointSizeF() <= 4) break;
      font.setPointSizeF(font.pointSizeF() - 0.25);
    } else {
      if (font.pixelSize() <= 6) break;
      font.setPixelSize(font.pixelSize() - 1);
    }
  }
  return font;
}

}  // namespace

CountLabel::CountLabel(QWidget* parent) : QLabel(parent) { setTextFormat(Qt::PlainText); }

void CountLabel::SetText(const QString& text) {
  if (text == this->text()) return;  // measured already
  setText(text);
  FitFont();
}

void CountLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  FitFont();
}

void CountLabel::FitFont() {
  // Measured against the form's font each time, so a shorter text goes back
  // to the full size.
  const QFont base = parentWidget() ? parentWidget()->font() : font();
  const QFont fitting = FittingFont(base, text(), contentsRect().width());
  if (fitting == font()) return;
  // An empty font takes the form's font again, and its later changes.
  setFont(fitting == base ? QFont() : fitting);
}

}  // namespace zofrin
