// A list pane: draws a sorted address list and lets the user select in it.
// The list itself (items, selection, first visible item) lives in the core's
// SortedAddressList; the pane keeps only the caret and the anchor that
// Shift-selection extends from. Only visible rows are drawn, so ten million
// items scroll like ten.
//
// Mouse: a click selects one item alone, Shift+click selects from the
// anchor, Ctrl+click toggles one item. Keys: arrows, Page Up/Down, Home and
// End move the caret and select it alone; with Shift they select from the
// anchor; with Ctrl they move only the caret; Ctrl+Space toggles the caret's
// item. Typing letters moves the caret to the next item that begins with
// what was typed and selects it as a click would (type-ahead); a right
// press on an item that is not selected selects it alone before its context
// menu opens. While the pane has the focus, the caret's item wears the
// focus rectangle, selected or not, and an empty pane a focus frame.
//
// Assistive technology reads the pane through ListPaneAccessible; the pane
// tells it where the caret went and what the selection and count did.
#pragma once

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "address/sorted_list.h"

class QLabel;

namespace zofrin {

class CListPane : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit CListPane(SortedAddressList* list, QWidget* parent = nullptr);

  SortedAddressList& List() { return *m_list; }
  const SortedAddressList& List() const { return *m_list; }
  // A fixed width to scroll sideways over, in pixels; 0 for none.
  void SetHorizontalExtent(int pixels);
  int HorizontalExtent() const { return m_extent; }
  // How an item's bytes become the text shown: program text by default;
  // a list of file paths shows them as file names are shown.
  // `encoder` turns typed text into item bytes the same way back.
  using Decoder = QString (*)(std::string_view);
  using Encoder = std::string (*)(const QString&);
  void SetDecoder(Decoder decoder, Encoder encoder) {
    m_decoder = decoder;
    m_encoder = encoder;
  }
  QString ItemText(std::size_t index) const { return m_decoder(m_list->Text(index)); }
  // The count line under the pane: assistive technology reads it as the
  // pane's description and hears when it changes.
  void SetCountLine(QLabel* label);
  QString CountLineText() const;
  // The count line, followed by how many items are selected when any are.
  QString Description() const;
  // Moves the caret (and the anchor) to `index` without touching the
  // selection, and tells assistive technology while the pane has the focus.
  void MoveCaret(std::size_t index);
  // Selects or deselects one item as Ctrl+click would, for assistive
  // technology.
  void SetItemSelected(std::size_t index, bool selected);
  // Says `text` to a screen reader as the description of the caret's item
  // (see Announce), until the caret moves or the pane loses the focus.
  void Announce(const QString& text);
  QString Announcement() const { return m_announcement; }
  // Called when assistive technology first asks for the pane's interface:
  // from then on the pane tells it of its changes, as it does while a
  // screen reader listens.
  void NoteReader() { m_read = true; }
  // Call after the list changed: updates the scroll bars and redraws.
  void Refresh();

  int RowHeight() const;
  // The item at a point of the viewport, or npos.
  std::size_t ItemAt(const QPoint& point) const;
  // The rectangle of row `index` in viewport coordinates.
  QRect RowRect(std::size_t index) const;
  std::size_t Caret() const { return m_caret; }

 signals:
  // The user changed the selection.
  void selectionChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  // What the caret and selection were before a change by the user.
  struct Before {
    std::size_t caret;
    std::uint64_t revision;
  };
  Before Now() const { return {m_caret, m_list->Revision()}; }
  // Redraws and tells the program and assistive technology what changed.
  void UserChanged(const Before& before);
  bool Listened() const;
  void NotifyFocus();
  void NotifyItems();
  void TypeAhead(const QString& typed);
  void UpdateScrollBars();
  void ClampMarks();
  void SelectOnly(std::size_t index);
  void SelectFromAnchor(std::size_t index, bool keepOthers);
  void EnsureVisible(std::size_t index);
  std::size_t PageRows() const;

  SortedAddressList* m_list;
  Decoder m_decoder;
  Encoder m_encoder;
  QPointer<QLabel> m_countLine;
  // Type-ahead: what was typed since the prefix last started afresh.
  QString m_typed;
  QElapsedTimer m_sinceTyped;
  // What assistive technology was last told of the items and count line.
  bool m_read = false;
  std::uint64_t m_toldItems = 0;
  QString m_toldCount;
  QString m_toldCountLine;
  QString m_announcement;
  int m_extent = 0;
  std::size_t m_caret = 0;
  std::size_t m_anchor = 0;
  bool m_dragging = false;
};

}  // namespace zofrin
