/*
 * Builds every icon from small drawing functions that paint on a 16 x 16 grid. Paint scales a
 * drawing to a square pixmap, Outlined adds a light rim around its marks, and MakeIcon gathers
 * outlined pixmaps at five sizes into one QIcon. Each IconArt pairs a theme icon name with a
 * drawing: CommandIcon asks the theme for that name and falls back to the drawing, or uses the
 * drawing alone when the name is null. The program and list-file drawings are also given as
 * unoutlined pixmaps and as direct painting on a caller's painter.
 */
#include "framework/icons.h"

#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <algorithm>

namespace zofrin {
namespace {

using Draw = void (*)(QPainter&);

// Everything is drawn on a 16 x 16 grid and scaled.
QPixmap Paint(int size, const Draw& draw) {
  QPixmap pixmap(size, size);
  // A new pixmap's contents are undefined, so it is cleared first and whatever the drawing leaves
  // untouched stays see-through.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // Maps grid units to pixels: at size 24 the factor is 1.5, so the grid point (16, 16) lands on
  // the pixmap's far corner.
  painter.scale(size / 16.0, size / 16.0);
  draw(painter);
  return pixmap;
}

// The picture with a light rim around every mark it makes, so that its
// dark ink stands out on a dark toolbar too; on a light one the rim melts
// into the background.
QPixmap Outlined(const QPixmap& art) {
  QPixmap rim(art.size());
  rim.fill(Qt::transparent);
  {
    // This painter lives in its own block so that it has ended on `rim` before `rim` is drawn onto
    // `result`.
    QPainter painter(&rim);
    painter.drawPixmap(0, 0, art);
    // SourceIn keeps the art's alpha but replaces its colour, so `rim` becomes a near-white
    // silhouette of every mark.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(rim.rect(), QColor(255, 255, 255, 220));
  }
  QPixmap result(art.size());
  result.fill(Qt::transparent);
  QPainter painter(&result);
  // The rim grows with the size, and is at least one pixel: sizes 16, 22 and 24 give 1, 32 gives 2
  // and 48 gives 3.
  const int width = std::max(1, art.width() / 16);
  // The silhouette is stamped at the eight neighbouring offsets of (-width, 0, width) in each
  // direction, skipping (0, 0). This widens it by `width` pixels on every side.
  for (int dx = -width; dx <= width; dx += width) {
    for (int dy = -width; dy <= width; dy += width) {
      if (dx != 0 || dy != 0) painter.drawPixmap(dx, dy, rim);
    }
  }
  // The art goes on last, over the stamped silhouettes, so the rim shows only outside its marks.
  painter.drawPixmap(0, 0, art);
  return result;
}

QIcon MakeIcon(const Draw& draw) {
  QIcon icon;
  for (int size : {16, 22, 24, 32, 48}) icon.addPixmap(Outlined(Paint(size, draw)));
  return icon;
}

const QColor kInk(40, 40, 48);
const QColor kPaper(250, 250, 245);
const QColor kBlue(40, 100, 190);
const QColor kGreen(40, 150, 60);
const QColor kRed(200, 40, 40);
const QColor kYellow(235, 190, 60);

// Draws a sheet with its top-right corner cut off by 3 units. With the default rect, the top edge
// stops at (10, 1) and the diagonal runs down to (13, 4).
void Page(QPainter& p, QRectF r = QRectF(3, 1, 10, 14)) {
  QPainterPath path;
  path.moveTo(r.left(), r.top());
  path.lineTo(r.right() - 3, r.top());
  path.lineTo(r.right(), r.top() + 3);
  path.lineTo(r.right(), r.bottom());
  path.lineTo(r.left(), r.bottom());
  path.closeSubpath();
  p.setPen(QPen(kInk, 0.8));
  p.setBrush(kPaper);
  p.drawPath(path);
}

// Draws `count` horizontal strokes of length `w` from (x, y), each `gap` below the last. The flat
// cap keeps each stroke ending exactly at x + w.
void Lines(QPainter& p, double x, double y, double w, int count, const QColor& color,
           double gap = 2.5) {
  p.setPen(QPen(color, 1.2, Qt::SolidLine, Qt::FlatCap));
  for (int i = 0; i < count; ++i) p.drawLine(QPointF(x, y + i * gap), QPointF(x + w, y + i * gap));
}

void Glyph(QPainter& p, const QRectF& r, const QString& text, const QColor& color, int weight) {
  QFont font(QStringLiteral("Sans Serif"));
  // The pixel size is the rect's height truncated to an integer, so a height of 10 gives a
  // 10-pixel font.
  font.setPixelSize(static_cast<int>(r.height()));
  font.setWeight(static_cast<QFont::Weight>(weight));
  if (p.paintEngine() && p.paintEngine()->type() == QPaintEngine::SVG) {
    // A scalable picture carries the outline of the letter, so that it looks
    // the same where the font is missing.
    const QFontMetricsF metrics(font);
    const QRectF box = metrics.boundingRect(r, Qt::AlignCenter, text);
    QPainterPath outline;
    // addText places the text by its baseline, so the ascent is added to the top of the centred
    // box.
    outline.addText(box.left(), box.top() + metrics.ascent(), font, text);
    p.fillPath(outline, color);
    return;
  }
  p.setFont(font);
  p.setPen(color);
  p.drawText(r, Qt::AlignCenter, text);
}

void At(QPainter& p, const QRectF& r, const QColor& color = kBlue) {
  Glyph(p, r, QStringLiteral("@"), color, QFont::Bold);
}

// Four row strips, each 2 units high, start at y = 3 and step by 2.7, which gives tops at 3, 5.7,
// 8.4 and 11.1. Selected rows are filled blue; the others get one thin ink line each, 1 unit below
// the strip's top.
void Rows(QPainter& p, bool selected) {
  p.setPen(QPen(kInk, 0.8));
  p.setBrush(kPaper);
  p.drawRect(QRectF(1.5, 1.5, 13, 13));
  for (int i = 0; i < 4; ++i) {
    const QRectF row(3, 3 + i * 2.7, 10, 2);
    if (selected)
      p.fillRect(row, kBlue);
    else
      Lines(p, 3.5, 4 + i * 2.7, 9, 1, kInk);
  }
}

void Clipboard(QPainter& p) {
  p.setPen(QPen(kInk, 0.8));
  p.setBrush(QColor(190, 140, 80));
  p.drawRoundedRect(QRectF(2.5, 2, 11, 13.5), 1.5, 1.5);
  p.setBrush(kPaper);
  p.drawRect(QRectF(4, 4, 8, 10));
  p.setBrush(QColor(160, 160, 160));
  p.drawRect(QRectF(5.5, 1, 5, 2.5));
}

void TwoPages(QPainter& p) {
  Page(p, QRectF(1.5, 1, 8.5, 11));
  Page(p, QRectF(6, 4.5, 8.5, 11));
}

void DrawNew(QPainter& p) { Page(p); }

void DrawOpen(QPainter& p) {
  p.setPen(QPen(kInk, 0.8));
  p.setBrush(kYellow);
  p.drawRect(QRectF(1, 4, 14, 10));
  p.drawRect(QRectF(1, 2.5, 6, 2));
}

void DrawSave(QPainter& p) {
  p.setPen(QPen(kInk, 0.8));
  p.setBrush(kBlue);
  p.drawRect(QRectF(1.5, 1.5, 13, 13));
  p.setBrush(kPaper);
  p.drawRect(QRectF(4, 1.5, 8, 5));
  p.setBrush(QColor(200, 200, 200));
  p.drawRect(QRectF(4.5, 9, 7, 5.5));
}

void DrawAdd(QPainter& p) {
  p.setPen(QPen(kGreen, 3, Qt::SolidLine, Qt::FlatCap));
  p.drawLine(QPointF(8, 2), QPointF(8, 14));
  p.drawLine(QPointF(2, 8), QPointF(14, 8));
}

void DrawModify(QPainter& p) {
  p.setPen(QPen(kInk, 0.8));
  p.setBrush(kYellow);
  QPolygonF pencil;
  pencil << QPointF(3, 13) << QPointF(4, 10) << QPointF(12, 2) << QPointF(14, 4) << QPointF(6, 12);
  p.drawPolygon(pencil);
}

void DrawDelete(QPainter& p) {
  p.setPen(QPen(kRed, 3, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
  p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
}

void DrawCrop(QPainter& p) {
  p.setPen(QPen(kInk, 1.6, Qt::SolidLine, Qt::FlatCap));
  p.drawPolyline(QPolygonF() << QPointF(4, 1) << QPointF(4, 12) << QPointF(15, 12));
  p.drawPolyline(QPolygonF() << QPointF(1, 4) << QPointF(12, 4) << QPointF(12, 15));
  p.fillRect(QRectF(5, 5, 6, 6), kBlue);
}

void DrawSelectAll(QPainter& p) { Rows(p, true); }
void DrawUnselectAll(QPainter& p) { Rows(p, false); }

void DrawInvertSelection(QPainter& p) {
  Rows(p, false);
  // These rectangles cover the first and third strips of Rows (tops 3 and 8.4), so two rows look
  // selected and two do not.
  p.fillRect(QRectF(3, 3, 10, 2), kBlue);
  p.fillRect(QRectF(3, 8.4, 10, 2), kBlue);
}

void DrawFind(QPainter& p) {
  p.setPen(QPen(kInk, 1.8));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QRectF(2, 2, 8, 8));
  p.drawLine(QPointF(9, 9), QPointF(14, 14));
}

void DrawCopySelected(QPainter& p) { TwoPages(p); }

void DrawCopySelectedCommas(QPainter& p) {
  TwoPages(p);
  Glyph(p, QRectF(6, 4, 9, 11), QStringLiteral(","), kRed, QFont::Black);
}

void DrawCopyGroup(QPainter& p) {
  TwoPages(p);
  Lines(p, 7.5, 8, 5.5, 3, kBlue, 2.2);
}

void DrawCopyGroupCommas(QPainter& p) {
  TwoPages(p);
  Lines(p, 7.5, 8, 3.5, 3, kBlue, 2.2);
  Glyph(p, QRectF(9, 5, 6, 10), QStringLiteral(","), kRed, QFont::Black);
}

void DrawGroupSize(QPainter& p) { Glyph(p, QRectF(0, 0, 16, 16), QStringLiteral("#"), kBlue, 700); }

void DrawExtractFromFiles(QPainter& p) {
  Page(p);
  At(p, QRectF(3, 4, 10, 10));
}

void DrawExtractFromClipboard(QPainter& p) {
  Clipboard(p);
  At(p, QRectF(4, 4.5, 8, 9));
}

void DrawListsOperations(QPainter& p) {
  p.setPen(QPen(kInk, 0.8));
  for (int i = 0; i < 3; ++i) {
    p.setBrush(i == 2 ? QColor(200, 225, 250) : kPaper);
    // Three columns 4 units wide at x = 1, 6 and 11; only the last one is tinted.
    p.drawRect(QRectF(1 + i * 5, 2, 4, 12));
  }
}

void DrawHelp(QPainter& p) {
  p.setPen(Qt::NoPen);
  p.setBrush(kBlue);
  p.drawEllipse(QRectF(1, 1, 14, 14));
  Glyph(p, QRectF(1, 1, 14, 14), QStringLiteral("?"), Qt::white, QFont::Bold);
}

void DrawNothing(QPainter&) {}

void ProgramDrawing(QPainter& p) {
  p.setPen(QPen(kInk, 0.6));
  p.setBrush(QColor(245, 240, 220));
  p.drawRoundedRect(QRectF(0.5, 3, 15, 10.5), 1, 1);
  p.setPen(QPen(QColor(150, 130, 90), 0.7));
  p.drawPolyline(QPolygonF() << QPointF(1, 3.5) << QPointF(8, 9) << QPointF(15, 3.5));
  At(p, QRectF(3, 4.5, 10, 10), kBlue);
}

void ListFileDrawing(QPainter& p) {
  Page(p, QRectF(2, 0.5, 12, 15));
  Lines(p, 4, 3.5, 6, 2, QColor(120, 120, 120));
  At(p, QRectF(4, 6, 9, 9));
}

}  // namespace

namespace art {
// The theme's name where a standard icon fits; nullptr where none does, so
// the drawing always shows.
const IconArt kNew{"document-new", DrawNew};
const IconArt kOpen{"document-open", DrawOpen};
const IconArt kSave{"document-save", DrawSave};
// These names have an empty drawing. When the theme has no icon of that name, the fallback is
// transparent at every size.
const IconArt kSaveAs{"document-save-as", DrawNothing};
const IconArt kExit{"application-exit", DrawNothing};
const IconArt kAdd{"list-add", DrawAdd};
const IconArt kModify{nullptr, DrawModify};
const IconArt kDelete{"edit-delete", DrawDelete};
const IconArt kCrop{nullptr, DrawCrop};
const IconArt kSelectAll{"edit-select-all", DrawSelectAll};
const IconArt kUnselectAll{nullptr, DrawUnselectAll};
const IconArt kInvertSelection{nullptr, DrawInvertSelection};
const IconArt kFind{"edit-find", DrawFind};
const IconArt kCopySelected{nullptr, DrawCopySelected};
const IconArt kCopySelectedCommas{nullptr, DrawCopySelectedCommas};
const IconArt kCopyGroup{nullptr, DrawCopyGroup};
const IconArt kCopyGroupCommas{nullptr, DrawCopyGroupCommas};
const IconArt kGroupSize{nullptr, DrawGroupSize};
const IconArt kExtractFromFiles{nullptr, DrawExtractFromFiles};
const IconArt kExtractFromClipboard{nullptr, DrawExtractFromClipboard};
const IconArt kListsOperations{nullptr, DrawListsOperations};
const IconArt kHelpTopics{"help-contents", DrawHelp};
const IconArt kContextHelp{"help-contextual", DrawHelp};
const IconArt kAbout{"help-about", DrawNothing};
// Has no name and draws nothing, so it always gives a blank icon.
const IconArt kNone{nullptr, DrawNothing};
}  // namespace art

QIcon CommandIcon(const IconArt& art) {
  // The drawing is made on every call, including when the theme supplies the icon.
  const QIcon drawn = MakeIcon(art.draw);
  // QIcon::fromTheme returns `drawn` when the theme has no icon of that name.
  return art.theme ? QIcon::fromTheme(QString::fromLatin1(art.theme), drawn) : drawn;
}

// Unlike the icons from MakeIcon, these pixmaps get no rim and come at the one size asked for.
QPixmap ProgramPixmap(int size) { return Paint(size, ProgramDrawing); }
QPixmap ListFilePixmap(int size) { return Paint(size, ListFileDrawing); }

void DrawProgramIcon(QPainter& painter, int size) {
  // The scale is applied to the caller's painter and is left in place after return.
  painter.scale(size / 16.0, size / 16.0);
  ProgramDrawing(painter);
}

void DrawListFileIcon(QPainter& painter, int size) {
  painter.scale(size / 16.0, size / 16.0);
  ListFileDrawing(painter);
}

// Falls back to the outlined drawing at the five sizes when the theme has no icon of this name.
QIcon ProgramIcon() { return QIcon::fromTheme(QStringLiteral("zofrin"), MakeIcon(ProgramDrawing)); }

QIcon ListFileIcon() {
  return QIcon::fromTheme(QStringLiteral("application-x-zofrin-list"), MakeIcon(ListFileDrawing));
}

}  // namespace zofrin
