// What assistive technology reads of a list pane: a list with one column,
// one item per list item, as the toolkit's own item views show theirs.
//
// The pane's interface holds no item of its own: an item's interface is
// made when someone asks for that item, and kept (registered with the
// toolkit, so that a screen reader can refer to it by id) only until the
// list's items change or a bounded number of them have been asked for. So
// a pane of ten million addresses costs nothing until it is read, and
// reading it costs only what is read.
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
  // How many item interfaces are kept at most before all are let go.
  static constexpr std::size_t kMaxKept = 4096;

 private:
  CListPane* Pane() const;
  bool IsRow(int row) const;
  // Lets go of every item interface made so far.
  void ForgetItems() const;
  // Room for `count` more item interfaces, and none kept of items that
  // have changed since they were made.
  void MakeRoom(std::size_t count) const;
  QAccessibleInterface* Item(int index) const;

  mutable std::unordered_map<int, QAccessible::Id> m_items;
  mutable std::uint64_t m_stamp = 0;
};

}  // namespace zofrin
