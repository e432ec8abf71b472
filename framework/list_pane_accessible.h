// What assistive technology reads of a list pane: a list with one column,
// one item per list item, as the toolkit's own item views show theirs.
// Every question a screen reader asks of it (count, selection, an item,
// an item's place and states) is answered without a walk over the items.
//
// A screen reader that enters a list counts its items by asking for each
// one in turn (a second or more for ten thousand, minutes for a million),
// while a table's rows and columns it asks for once. So a pane of more
// than kMostListed items reads as a table of one column, a cell per item.
//
// The pane's interface holds no item of its own: an item's interface is
// made when someone asks for that item, and kept (registered with the
// toolkit, so that a screen reader can refer to it by id) until the list's
// items change. When too many have been asked for, those asked for least
// recently go, never the one the caret stands on. So a pane of ten million
// addresses costs nothing until it is read, and reading it costs only what
// is read.
#pragma once

#include <QAccessibleWidget>
#include <QPointer>
#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace zofrin {

class CListPane;

// Lets the toolkit make the interfaces below for every list pane; call once
// before the first pane is shown (each pane's constructor does).
void InstallListPaneAccessibility();

class ListPaneAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
 public:
  explicit ListPaneAccessible(CListPane* pane);
  ~ListPaneAccessible() override;

  // QAccessibleInterface
  int childCount() const override;
  QAccessibleInterface* child(int index) const override;
  int indexOfChild(const QAccessibleInterface* child) const override;
  QAccessibleInterface* childAt(int x, int y) const override;
  QAccessibleInterface* focusChild() const override;
  QString text(QAccessible::Text kind) const override;
  QAccessible::State state() const override;
  QAccessible::Role role() const override;
  void* interface_cast(QAccessible::InterfaceType type) override;

  // QAccessibleTableInterface: one column, a row per item.
  QAccessibleInterface* caption() const override { return nullptr; }
  QAccessibleInterface* summary() const override { return nullptr; }
  QAccessibleInterface* cellAt(int row, int column) const override;
  int selectedCellCount() const override;
  QList<QAccessibleInterface*> selectedCells() const override;
  QString columnDescription(int) const override { return {}; }
  QString rowDescription(int) const override { return {}; }
  int selectedColumnCount() const override { return 0; }
  int selectedRowCount() const override { return selectedCellCount(); }
  int columnCount() const override { return 1; }
  int rowCount() const override { return childCount(); }
  QList<int> selectedColumns() const override { return {}; }
  QList<int> selectedRows() const override;
  bool isColumnSelected(int) const override { return false; }
  bool isRowSelected(int row) const override;
  bool selectRow(int row) override;
  bool selectColumn(int) override { return false; }
  bool unselectRow(int row) override;
  bool unselectColumn(int) override { return false; }
  void modelChange(QAccessibleTableModelChangeEvent* event) override;

  // How many selected items the selection answers name at most: a screen
  // reader reads a few, and ten million would not be read.
  static constexpr int kMaxReported = 1000;
  // How many rows a selection answer looks at, from the first row shown:
  // with ten million selected, the answer stays quick.
  static constexpr std::size_t kMaxScanned = 1 << 16;
  // How many item interfaces are kept before the least recently asked for
  // half of them go.
  static constexpr std::size_t kMaxKept = 4096;
  // The most items a pane holds while it reads as a list.
  static constexpr std::size_t kMostListed = 1000;
  // Whether `pane` reads as a table of one column rather than a list.
  static bool ReadsAsTable(const CListPane* pane);
  // Whether this interface reads as a table: fixed for its life, since a
  // screen reader keeps the role it read first.
  bool Table() const { return m_table; }
  // Makes `pane` a new interface, under a new identity, when its item count
  // has crossed between a list's and a table's since its interface was
  // made: the reader then learns the role afresh. Without it a reader that
  // met an empty list and then holds ten million items walks them all.
  static void Renew(CListPane* pane);

 private:
  CListPane* Pane() const;
  bool IsRow(int row) const;
  // Lets go of every item interface made so far.
  void ForgetItems() const;
  // Room for `count` more item interfaces, and none kept of items that
  // have changed since they were made.
  void MakeRoom(std::size_t count) const;
  QAccessibleInterface* Item(int index) const;

  struct Kept {
    QAccessible::Id id;
    std::uint64_t used;
  };
  const bool m_table;
  mutable std::unordered_map<int, Kept> m_items;
  mutable std::uint64_t m_stamp = 0;
  mutable std::uint64_t m_clock = 0;
};

}  // namespace zofrin
