/*
 * Answers assistive technology's questions about a CListPane by asking the pane and its
 * SortedAddressList directly, so no answer walks the items. Item interfaces are made lazily
 * through child() and Item(), registered with the toolkit, and kept in m_items with a tick from
 * m_clock. MakeRoom drops them all when the list's ItemsStamp changes, and drops the least
 * recently asked for when more than kMaxKept would be kept. The factory is installed once, and
 * Renew deletes a pane's interface whose list-or-table role no longer fits its count, so that the
 * next query builds a fresh one.
 */
#include "framework/list_pane_accessible.h"

#include <algorithm>
#include <climits>

#include "framework/list_pane.h"
#include "framework/text_codec.h"
#include "resources/accessible_texts.h"

namespace zofrin {
namespace {

// One item of a pane: its address as shown, its selection and whether the
// caret stands on it.
class PaneItemAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
 public:
  // The pane is held through a QPointer, so isValid turns false once the pane is destroyed; the
  // index never changes.
  PaneItemAccessible(CListPane* pane, int index) : m_pane(pane), m_index(index) {}

  bool isValid() const override {
    // An item past the end after the list shrank is invalid, and text, rect and state answer it as
    // empty or invalid.
    return m_pane && static_cast<std::size_t>(m_index) < m_pane->List().Count();
  }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return m_pane ? m_pane->window()->windowHandle() : nullptr; }
  QAccessibleInterface* focusChild() const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override {
    return QAccessible::queryAccessibleInterface(m_pane.data());
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text kind) const override {
    if (!isValid()) return {};
    if (kind == QAccessible::Name) return m_pane->ItemText(Index());
    // What the pane has to say while the caret stands here, or else how
    // many items are selected when more than this one are: a screen reader
    // reads it after the item, and again on request (Where Am I).
    if (kind == QAccessible::Description && m_pane->Caret() == Index()) {
      const QString said = m_pane->Announcement();
      if (!said.isEmpty()) return said;
      const std::size_t selected = m_pane->List().SelectedCount();
      if (selected > 1) {
        return FromProgramText(texts::kSelectedCount).arg(static_cast<qulonglong>(selected));
      }
    }
    return {};
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!isValid()) return {};
    QWidget* viewport = m_pane->viewport();
    // Clipping to the viewport leaves a scrolled-out row empty, which rect() reports as empty and
    // state() marks as offscreen.
    const QRect row = m_pane->RowRect(Index()).intersected(viewport->rect());
    if (row.isEmpty()) return {};
    return QRect(viewport->mapToGlobal(row.topLeft()), row.size());
  }
  QAccessible::Role role() const override {
    // The parent is the pane's interface, which MakeInterface builds as a ListPaneAccessible, so
    // items read as cells exactly when the pane reads as a table.
    const auto* list = static_cast<const ListPaneAccessible*>(parent());
    return list && list->Table() ? QAccessible::Cell : QAccessible::ListItem;
  }
  QAccessible::State state() const override {
    QAccessible::State state;
    if (!isValid()) {
      state.invalid = true;
      return state;
    }
    state.selectable = true;
    state.focusable = true;
    state.selected = isSelected();
    // Focus follows the same rule as focusChild(): the pane must have the focus and the caret must
    // stand here.
    state.focused = m_pane->hasFocus() && m_pane->Caret() == Index();
    state.active = state.focused;
    state.multiSelectable = true;
    state.extSelectable = true;
    if (rect().isEmpty()) state.offscreen = true;
    return state;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::TableCellInterface
               ? static_cast<QAccessibleTableCellInterface*>(this)
               : nullptr;
  }

  // QAccessibleTableCellInterface
  bool isSelected() const override { return isValid() && m_pane->List().IsSelected(Index()); }
  QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
  QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
  int columnIndex() const override { return 0; }
  int rowIndex() const override { return m_index; }
  int columnExtent() const override { return 1; }
  int rowExtent() const override { return 1; }
  QAccessibleInterface* table() const override { return parent(); }

  const CListPane* Pane() const { return m_pane.data(); }

 private:
  std::size_t Index() const { return static_cast<std::size_t>(m_index); }

  QPointer<CListPane> m_pane;
  int m_index;
};

// Returns null for every object that is not a list pane, so the toolkit looks for their interfaces
// elsewhere.
QAccessibleInterface* MakeInterface(const QString&, QObject* object) {
  if (auto* pane = qobject_cast<CListPane*>(object)) return new ListPaneAccessible(pane);
  return nullptr;
}

}  // namespace

void InstallListPaneAccessibility() {
  // A function-local static runs the lambda only once, so calling this from each pane's
  // constructor installs the factory only once.
  static const bool installed = [] {
    QAccessible::installFactory(&MakeInterface);
    return true;
  }();
  (void)installed;
}

ListPaneAccessible::ListPaneAccessible(CListPane* pane)
    : QAccessibleWidget(pane, QAccessible::List), m_table(ReadsAsTable(pane)) {
  pane->NoteReader();
}

void ListPaneAccessible::Renew(CListPane* pane) {
  // Deleting the cached interface makes the next query build a new one, with a new id and the role
  // that fits the current count.
  auto* made = static_cast<ListPaneAccessible*>(QAccessible::queryAccessibleInterface(pane));
  if (made && made->Table() != ReadsAsTable(pane)) {
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
  }
}

ListPaneAccessible::~ListPaneAccessible() { ForgetItems(); }

CListPane* ListPaneAccessible::Pane() const { return static_cast<CListPane*>(widget()); }

int ListPaneAccessible::childCount() const {
  // The toolkit indexes children with int, so a count above INT_MAX is reported as INT_MAX.
  return static_cast<int>(std::min<std::size_t>(Pane()->List().Count(), INT_MAX));
}

bool ListPaneAccessible::IsRow(int row) const { return row >= 0 && row < childCount(); }

bool ListPaneAccessible::ReadsAsTable(const CListPane* pane) {
  // For example, 1000 items read as a list and 1001 as a table.
  return pane && pane->List().Count() > kMostListed;
}

QAccessible::Role ListPaneAccessible::role() const {
  return m_table ? QAccessible::Table : QAccessible::List;
}

void ListPaneAccessible::ForgetItems() const {
  for (const auto& [index, kept] : m_items) QAccessible::deleteAccessibleInterface(kept.id);
  m_items.clear();
}

void ListPaneAccessible::MakeRoom(std::size_t count) const {
  // An item interface knows its item by index, which the list's changes
  // move; so they are let go then, as the toolkit's views do on a reset.
  const std::uint64_t stamp = Pane()->List().ItemsStamp();
  if (stamp != m_stamp) ForgetItems();
  m_stamp = stamp;
  // If there is room, nothing is evicted.
  if (m_items.size() + count <= kMaxKept) return;
  // The least recently asked for half goes; the caret's item, which a
  // screen reader holds as its focus, stays whatever its age.
  const std::uint64_t oldest = m_clock > kMaxKept / 2 ? m_clock - kMaxKept / 2 : 0;
  // Clamped to int so that it compares with the map's keys.
  const int caret = static_cast<int>(std::min<std::size_t>(Pane()->Caret(), INT_MAX));
  for (auto it = m_items.begin(); it != m_items.end();) {
    if (it->second.used < oldest && it->first != caret) {
      QAccessible::deleteAccessibleInterface(it->second.id);
      it = m_items.erase(it);
    } else {
      ++it;
    }
  }
}

QAccessibleInterface* ListPaneAccessible::Item(int index) const {
  const auto found = m_items.find(index);
  if (found != m_items.end()) {
    // Each ask stamps the item with a fresh tick, which is what the eviction in MakeRoom ranks by.
    found->second.used = ++m_clock;
    return QAccessible::accessibleInterface(found->second.id);
  }
  auto* item = new PaneItemAccessible(Pane(), index);
  // The toolkit's registry owns the item from here on; deleteAccessibleInterface in ForgetItems
  // and MakeRoom frees it.
  m_items.emplace(index, Kept{QAccessible::registerAccessibleInterface(item), ++m_clock});
  return item;
}

QAccessibleInterface* ListPaneAccessible::child(int index) const {
  if (!IsRow(index)) return nullptr;
  // MakeRoom runs first so that interfaces made before the list changed are dropped rather than
  // returned with shifted indexes.
  MakeRoom(1);
  return Item(index);
}

int ListPaneAccessible::indexOfChild(const QAccessibleInterface* child) const {
  // Interfaces of another kind, of another pane, or of an item past the end are not children.
  const auto* item = dynamic_cast<const PaneItemAccessible*>(child);
  if (!item || item->Pane() != Pane() || !item->isValid()) return -1;
  return const_cast<PaneItemAccessible*>(item)->rowIndex();
}

QAccessibleInterface* ListPaneAccessible::childAt(int x, int y) const {
  QWidget* viewport = Pane()->viewport();
  // x and y are screen coordinates; points outside the viewport, such as on the scroll bars, hit
  // no item.
  const QPoint point = viewport->mapFromGlobal(QPoint(x, y));
  if (!viewport->rect().contains(point)) return nullptr;
  const std::size_t index = Pane()->ItemAt(point);
  return index == SortedAddressList::npos ? nullptr : child(static_cast<int>(index));
}

QAccessibleInterface* ListPaneAccessible::focusChild() const {
  // An unfocused or empty pane has no focused child.
  if (!Pane()->hasFocus() || Pane()->List().Empty()) return nullptr;
  return child(static_cast<int>(Pane()->Caret()));
}

QString ListPaneAccessible::text(QAccessible::Text kind) const {
  // The count line under the pane says how many items it holds, and how
  // many are selected follows it.
  if (kind == QAccessible::Description) {
    // An empty description falls back to the widget's own.
    const QString count = Pane()->Description();
    if (!count.isEmpty()) return count;
  }
  return QAccessibleWidget::text(kind);
}

QAccessible::State ListPaneAccessible::state() const {
  QAccessible::State state = QAccessibleWidget::state();
  state.multiSelectable = true;
  state.extSelectable = true;
  return state;
}

void* ListPaneAccessible::interface_cast(QAccessible::InterfaceType type) {
  // The table interface is offered whatever role this interface reads as.
  if (type == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
  return QAccessibleWidget::interface_cast(type);
}

QAccessibleInterface* ListPaneAccessible::cellAt(int row, int column) const {
  return column == 0 ? child(row) : nullptr;
}

int ListPaneAccessible::selectedCellCount() const {
  return static_cast<int>(std::min<std::size_t>(Pane()->List().SelectedCount(), INT_MAX));
}

QList<int> ListPaneAccessible::selectedRows() const {
  // The selected rows from the top, or in a long list from the first one
  // shown down, as many as are near
  // enough to be found quickly: a reader reads a few, and the count of them
  // all is selectedCellCount().
  QList<int> rows;
  const SortedAddressList& list = Pane()->List();
  const std::size_t count = static_cast<std::size_t>(childCount());
  // For example, 100000 items with the top row at 90000 scan rows 90000 to 99999; up to 65536
  // items are scanned from row 0.
  const std::size_t first = count <= kMaxScanned ? 0 : std::min(list.TopIndex(), count);
  const std::size_t end = std::min(count, first + kMaxScanned);
  // Stops after kMaxReported rows, or as soon as every selected item has been found.
  for (std::size_t row = first; row < end && rows.size() < kMaxReported &&
                                static_cast<std::size_t>(rows.size()) < list.SelectedCount();
       ++row) {
    if (list.IsSelected(row)) rows << static_cast<int>(row);
  }
  return rows;
}

QList<QAccessibleInterface*> ListPaneAccessible::selectedCells() const {
  const QList<int> rows = selectedRows();
  // Room for all the cells is made before any is fetched, so no eviction drops a cell while the
  // list is being built.
  MakeRoom(static_cast<std::size_t>(rows.size()));
  QList<QAccessibleInterface*> cells;
  for (int row : rows) cells << Item(row);
  return cells;
}

bool ListPaneAccessible::isRowSelected(int row) const {
  return IsRow(row) && Pane()->List().IsSelected(static_cast<std::size_t>(row));
}

bool ListPaneAccessible::selectRow(int row) {
  if (!IsRow(row)) return false;
  // Acts as Ctrl+click would, leaving the other items' selection as it is.
  Pane()->SetItemSelected(static_cast<std::size_t>(row), true);
  return true;
}

bool ListPaneAccessible::unselectRow(int row) {
  if (!IsRow(row)) return false;
  Pane()->SetItemSelected(static_cast<std::size_t>(row), false);
  return true;
}

// Any model change may move indexes, so every kept item is dropped.
void ListPaneAccessible::modelChange(QAccessibleTableModelChangeEvent*) { ForgetItems(); }

}  // namespace zofrin
