// A count line: a static text under a list that always shows its whole
// text. It keeps the rectangle its form gives it, so the controls around it
// stay in place; a text wider than that rectangle (a very long list's
// count) is drawn in a smaller size of the same font until it fits.
#pragma once

#include <QLabel>
#include <QString>

namespace zofrin {

class CountLabel : public QLabel {
  Q_OBJECT

 public:
  explicit CountLabel(QWidget* parent = nullptr);

  // Shows `text`, in the form's font if it fits, smaller otherwise.
  void SetText(const QString& text);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void FitFont();
};

}  // namespace zofrin
