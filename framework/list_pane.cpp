#include "framework/list_pane.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <cmath>

#include "framework/announce.h"
#include "framework/contrast.h"
#include "framework/list_pane_accessible.h"
#include "framework/text_codec.h"
#include "resources/accessible_texts.h"

namespace zofrin {
namespace {

// Black or white, whichever stands out more from `background`: at least
// 4.5:1 against any colour, so the focus can be seen on any row.
QColor FocusColor(const QColor& background) {
  return Contrast(Qt::black, background) >= Contrast(Qt::white, background) ? QColor(Qt::black)
                                                                            : QColor(Qt::white);
}

// A frame one pixel (at any scale, one device-independent pixel) wide just
// inside `rect`.
void DrawFrame(QPainter& painter, const QRect& rect, const QColor& color) {
  painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), color);
  painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), color);
  painter.fillRect(QRect(rect.left(), rect.top(), 1, rect.height()), color);
  painter.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), color);
}

int AsChild(std::size_t index) { return static_cast<int>(std::min<std::size_t>(index, INT_MAX)); }

}  // namespace

CListPane::CListPane(SortedAddressList* list, QWidget* parent)
    : QAbstractScrollArea(parent),
      m_list(list),
      m_decoder(&FromProgramText),
      m_encoder(&ToProgramText) {
  InstallListPaneAccessibility();
  setFocusPolicy(Qt::StrongFocus);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFrameShape(QFrame::StyledPanel);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  verticalScrollBar()->setSingleStep(1);
  UpdateScrollBars();
}

int CListPane::RowHeight() const { return fontMetrics().height() + 1; }

std::size_t CListPane::PageRows() const {
  return static_cast<std::size_t>(std::max(1, viewport()->height() / RowHeight()));
}

void CListPane::SetHorizontalExtent(int pixels) {
  m_extent = pixels;
  setHorizontalScrollBarPolicy(pixels > 0 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  UpdateScrollBars();
}

void CListPane::Refresh() {
  ClampMarks();
  UpdateScrollBars();
  viewport()->update();
  NotifyItems();
}

void CListPane::SetCountLine(QLabel* label) { m_countLine = label; }

QString CListPane::CountLineText() const { return m_countLine ? m_countLine->text() : QString(); }

QString CListPane::Description() const {
  const QString count = CountLineText();
  const std::size_t selected = m_list->SelectedCount();
  if (selected == 0 || count.isEmpty()) return count;
  return count + QStringLiteral(", ") +
         FromProgramText(texts::kSelectedCount).arg(static_cast<qulonglong>(selected));
}

void CListPane::Announce(const QString& text) {
  if (m_list->Empty()) return;
  // Cleared first, so that the same text twice is heard twice.
  for (const QString& said : {QString(), text}) {
    m_announcement = said;
    QAccessibleEvent event(this, QAccessible::DescriptionChanged);
    event.setChild(AsChild(m_caret));
    QAccessible::updateAccessibility(&event);
  }
}

void CListPane::MoveCaret(std::size_t index) {
  if (index >= m_list->Count()) return;
  const Before before = Now();
  m_anchor = m_caret = index;
  UserChanged(before);
}

bool CListPane::Listened() const { return m_read || QAccessible::isActive(); }

void CListPane::NotifyItems() {
  // Only assistive technology that listens, or has read the pane, is told,
  // so that a pane nobody reads makes no interfaces.
  if (!Listened()) return;
  if (m_list->ItemsStamp() != m_toldItems) {
    m_toldItems = m_list->ItemsStamp();
    ListPaneAccessible::Renew(this);
    QAccessibleTableModelChangeEvent event(this, QAccessibleTableModelChangeEvent::ModelReset);
    QAccessible::updateAccessibility(&event);
    // The item a screen reader held as its focus is gone with the old
    // items: the caret's item, made afresh, takes its place.
    NotifyFocus();
  }
  // A count that changed is said, wherever the focus is: after a command
  // in a dialog it stays on the button that ran it.
  const QString line = CountLineText();
  if (line != m_toldCountLine) {
    if (!m_toldCountLine.isEmpty() && !line.isEmpty() && isVisible()) {
      zofrin::Announce(FromProgramText(texts::kCountAnnouncement).arg(accessibleName(), line));
    }
    m_toldCountLine = line;
  }
  const QString count = Description();
  if (count != m_toldCount) {
    m_toldCount = count;
    QAccessibleEvent event(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);
  }
}

void CListPane::NotifyFocus() {
  if (!Listened() || !hasFocus() || m_list->Empty()) return;
  QAccessibleEvent event(this, QAccessible::Focus);
  event.setChild(AsChild(m_caret));
  QAccessible::updateAccessibility(&event);
}

void CListPane::UserChanged(const Before& before) {
  viewport()->update();
  const bool selection = m_list->Revision() != before.revision;
  if (selection) emit selectionChanged();
  if (m_caret != before.caret) m_announcement.clear();
  if (!Listened() || m_list->Empty()) return;
  if (m_caret != before.caret) NotifyFocus();
  if (!selection) return;
  // The item acted on: selected alone, added to the selection or taken out
  // of it; and the pane's selection changed in any case.
  const bool selected = m_list->IsSelected(m_caret);
  const QAccessible::Event kind = selected && m_list->SelectedCount() == 1 ? QAccessible::Selection
                                  : selected ? QAccessible::SelectionAdd
                                             : QAccessible::SelectionRemove;
  QAccessibleEvent item(this, kind);
  item.setChild(AsChild(m_caret));
  QAccessible::updateAccessibility(&item);
  QAccessibleEvent within(this, QAccessible::SelectionWithin);
  QAccessible::updateAccessibility(&within);
  // The description tells how many are selected.
  const QString description = Description();
  if (description != m_toldCount) {
    m_toldCount = description;
    QAccessibleEvent event(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);
  }
}

void CListPane::SetItemSelected(std::size_t index, bool selected) {
  if (index >= m_list->Count()) return;
  const Before before{index, m_list->Revision()};
  m_list->SetSel(selected, index);
  m_anchor = m_caret = index;
  UserChanged(before);
}

void CListPane::ClampMarks() {
  const std::size_t count = m_list->Count();
  if (count == 0) {
    m_caret = m_anchor = 0;
    return;
  }
  m_caret = std::min(m_caret, count - 1);
  m_anchor = std::min(m_anchor, count - 1);
}

void CListPane::UpdateScrollBars() {
  const std::size_t rows = PageRows();
  m_list->SetPageRows(rows);
  const std::size_t count = m_list->Count();
  QScrollBar* vertical = verticalScrollBar();
  const QSignalBlocker blocker(vertical);
  vertical->setRange(
      0, static_cast<int>(count > rows ? std::min<std::size_t>(count - rows, INT32_MAX) : 0));
  vertical->setPageStep(static_cast<int>(rows));
  vertical->setValue(static_cast<int>(m_list->TopIndex()));
  vertical->setEnabled(count > rows);
  QScrollBar* horizontal = horizontalScrollBar();
  horizontal->setRange(0, std::max(0, m_extent - viewport()->width()));
  horizontal->setPageStep(viewport()->width());
  horizontal->setSingleStep(std::max(1, fontMetrics().averageCharWidth()));
}

QRect CListPane::RowRect(std::size_t index) const {
  const long long row = static_cast<long long>(index) - static_cast<long long>(m_list->TopIndex());
  const int width = std::max(viewport()->width(), m_extent);
  return QRect(-horizontalScrollBar()->value(), static_cast<int>(row) * RowHeight(), width,
               RowHeight());
}

std::size_t CListPane::ItemAt(const QPoint& point) const {
  if (point.y() < 0) return SortedAddressList::npos;
  const std::size_t index = m_list->TopIndex() + static_cast<std::size_t>(point.y() / RowHeight());
  return index < m_list->Count() ? index : SortedAddressList::npos;
}

void CListPane::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  const QPalette& pal = palette();
  const bool active = hasFocus();
  const std::size_t first = m_list->TopIndex();
  const std::size_t last = std::min(m_list->Count(), first + PageRows() + 1);
  const int margin = 2;
  const QPalette::ColorGroup group = active ? QPalette::Active : QPalette::Inactive;
  for (std::size_t i = first; i < last; ++i) {
    const QRect rect = RowRect(i);
    const bool selected = m_list->IsSelected(i);
    const QColor background =
        selected ? pal.color(group, QPalette::Highlight) : pal.color(group, QPalette::Base);
    if (selected) {
      painter.fillRect(rect, pal.brush(group, QPalette::Highlight));
      painter.setPen(pal.color(group, QPalette::HighlightedText));
    } else {
      painter.setPen(pal.color(QPalette::Text));
    }
    painter.drawText(rect.adjusted(margin, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     m_decoder(m_list->Text(i)));
    // Always shown while the pane has the focus, not only once the keyboard
    // moved it: Ctrl+arrows move the caret alone and Ctrl+Space acts on it.
    if (active && i == m_caret) DrawFrame(painter, rect, FocusColor(background));
  }
  // An empty pane shows that it has the focus by a frame of its own.
  if (active && m_list->Empty()) {
    DrawFrame(painter, viewport()->rect().adjusted(1, 1, -1, -1),
              FocusColor(pal.color(group, QPalette::Base)));
  }
}

void CListPane::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBars();
}

void CListPane::scrollContentsBy(int, int) {
  m_list->ScrollTo(static_cast<std::size_t>(verticalScrollBar()->value()));
  viewport()->update();
}

void CListPane::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  viewport()->update();
  // The focus goes on to the caret's item once the toolkit has told that
  // the pane itself took it.
  if (Listened()) QTimer::singleShot(0, this, [this] { NotifyFocus(); });
}

void CListPane::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  m_announcement.clear();
  viewport()->update();
}

void CListPane::SelectOnly(std::size_t index) {
  if (m_list->Count() == 0) return;
  // Moving through the list keeps one item selected, the caret's: it alone
  // is let go, without a walk over every item.
  if (m_list->SelectedCount() == 1 && m_caret < m_list->Count() && m_list->IsSelected(m_caret)) {
    m_list->SetSel(false, m_caret);
  } else {
    m_list->SetSelRange(false, 0, m_list->Count() - 1);
  }
  m_list->SetSel(true, index);
}

void CListPane::SelectFromAnchor(std::size_t index, bool keepOthers) {
  if (m_list->Count() == 0) return;
  if (!keepOthers) m_list->SetSelRange(false, 0, m_list->Count() - 1);
  m_list->SetSelRange(true, std::min(m_anchor, index), std::max(m_anchor, index));
}

void CListPane::EnsureVisible(std::size_t index) {
  const std::size_t rows = PageRows();
  const std::size_t top = m_list->TopIndex();
  if (index < top) {
    m_list->ScrollTo(index);
  } else if (index >= top + rows) {
    m_list->ScrollTo(index + 1 - rows);
  }
  UpdateScrollBars();
}

void CListPane::mousePressEvent(QMouseEvent* event) {
  const std::size_t index = ItemAt(event->position().toPoint());
  if (event->button() == Qt::RightButton) {
    // The context menu that follows acts on what the pointer is on.
    if (index != SortedAddressList::npos && !m_list->IsSelected(index)) {
      const Before before = Now();
      SelectOnly(index);
      m_anchor = m_caret = index;
      UserChanged(before);
    }
    QAbstractScrollArea::mousePressEvent(event);
    return;
  }
  if (event->button() != Qt::LeftButton) {
    QAbstractScrollArea::mousePressEvent(event);
    return;
  }
  if (index == SortedAddressList::npos) return;
  const Before before = Now();
  const Qt::KeyboardModifiers mods = event->modifiers();
  if (mods & Qt::ShiftModifier) {
    SelectFromAnchor(index, mods & Qt::ControlModifier);
  } else if (mods & Qt::ControlModifier) {
    m_list->SetSel(!m_list->IsSelected(index), index);
    m_anchor = index;
  } else {
    SelectOnly(index);
    m_anchor = index;
  }
  m_caret = index;
  m_dragging = !(mods & Qt::ControlModifier);
  UserChanged(before);
}

void CListPane::mouseMoveEvent(QMouseEvent* event) {
  if (!m_dragging || !(event->buttons() & Qt::LeftButton) || m_list->Count() == 0) return;
  QPoint point = event->position().toPoint();
  point.setY(std::clamp(point.y(), 0, viewport()->height() - 1));
  std::size_t index = ItemAt(point);
  if (index == SortedAddressList::npos) index = m_list->Count() - 1;
  if (index == m_caret) return;
  const Before before = Now();
  SelectFromAnchor(index, false);
  m_caret = index;
  EnsureVisible(index);
  UserChanged(before);
}

void CListPane::keyPressEvent(QKeyEvent* event) {
  const std::size_t count = m_list->Count();
  if (count == 0) {
    QAbstractScrollArea::keyPressEvent(event);
    return;
  }
  const std::size_t rows = PageRows();
  const Qt::KeyboardModifiers mods = event->modifiers();
  const Before before = Now();
  std::size_t target = m_caret;
  switch (event->key()) {
    case Qt::Key_Up: target = m_caret > 0 ? m_caret - 1 : 0; break;
    case Qt::Key_Down: target = std::min(m_caret + 1, count - 1); break;
    case Qt::Key_PageUp: target = m_caret > rows - 1 ? m_caret - (rows - 1) : 0; break;
    case Qt::Key_PageDown: target = std::min(m_caret + (rows - 1), count - 1); break;
    case Qt::Key_Home: target = 0; break;
    case Qt::Key_End: target = count - 1; break;
    case Qt::Key_Space:
      if (mods & Qt::ControlModifier) {
        m_list->SetSel(!m_list->IsSelected(m_caret), m_caret);
        m_anchor = m_caret;
      } else if (mods & Qt::ShiftModifier) {
        SelectFromAnchor(m_caret, false);
      } else {
        SelectOnly(m_caret);
        m_anchor = m_caret;
      }
      UserChanged(before);
      return;
    default: {
      const QString text = event->text();
      if (!text.isEmpty() && text.front().isPrint() &&
          !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        TypeAhead(text);
        return;
      }
      QAbstractScrollArea::keyPressEvent(event);
      return;
    }
  }
  if (mods & Qt::ShiftModifier) {
    SelectFromAnchor(target, mods & Qt::ControlModifier);
  } else if (!(mods & Qt::ControlModifier)) {
    SelectOnly(target);
    m_anchor = target;
  }
  m_caret = target;
  EnsureVisible(target);
  UserChanged(before);
}

void CListPane::TypeAhead(const QString& typed) {
  // Letters typed within the platform's keyboard input interval make one
  // prefix; after a pause it starts afresh.
  const bool afresh =
      !m_sinceTyped.isValid() || m_sinceTyped.elapsed() > QApplication::keyboardInputInterval();
  m_sinceTyped.start();
  m_typed = afresh ? typed : m_typed + typed;
  QString prefix = m_typed;
  std::size_t start;
  if (prefix.size() > 1 && prefix.count(prefix.back()) == prefix.size()) {
    // One letter again and again steps through the items beginning with it.
    prefix = prefix.left(1);
    start = m_caret;
  } else if (afresh) {
    // A new search goes on after the caret, or from the top while nothing
    // is selected.
    start = m_list->SelectedCount() == 0 ? SortedAddressList::npos : m_caret;
  } else {
    // A longer prefix may still fit the caret's item.
    start = m_caret == 0 ? SortedAddressList::npos : m_caret - 1;
  }
  const std::size_t found = m_list->FindPrefix(start, m_encoder(prefix));
  if (found == SortedAddressList::npos) return;
  const Before before = Now();
  SelectOnly(found);
  m_anchor = m_caret = found;
  EnsureVisible(found);
  UserChanged(before);
}

}  // namespace zofrin
