// How far two colours stand apart to the eye: relative luminance and the
// contrast ratio between two colours, from 1:1 to 21:1.
#pragma once

#include <QColor>
#include <algorithm>
#include <cmath>

namespace zofrin {

inline double Luminance(const QColor& color) {
  auto channel = [](double c) {
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
         0.0722 * channel(color.blueF());
}

inline double Contrast(const QColor& a, const QColor& b) {
  const double x = Luminance(a), y = Luminance(b);
  return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

}  // namespace zofrin
