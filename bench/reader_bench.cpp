// What a screen reader asks of a list pane, timed call by call at 1,000,000
// and 10,000,000 addresses (offscreen, through QAccessible as the AT-SPI
// bridge asks it): the list's size, role and description, the focused item
// after End, its name, states and place, the cell at a row and a cell's row,
// column and headers, the selection count, whether a row is selected, the
// selected cells and rows (with every item selected too), and a thousand
// items' names. Each figure is
// the median of several calls. The peer is the toolkit's own list
// (QListWidget) holding the same addresses, at 1,000,000 only: filling it
// with ten million takes longer than any of this.
//
// Usage: reader_bench [COUNT...]   (default: 1000000 10000000)
#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "address/sorted_list.h"
#include "bench/address_gen.h"
#include "framework/list_pane.h"

using namespace zofrin;

namespace {

// Median time of one call of `call`, in microseconds.
double Micros(const std::function<void()>& call, int runs = 7) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    call();
    times.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
            .count());
  }
  std::nth_element(times.begin(), times.begin() + runs / 2, times.end());
  return times[static_cast<std::size_t>(runs / 2)];
}

struct Row {
  const char* call;
  std::function<void()> ours, peer;
};

void Report(std::size_t count, const std::vector<Row>& rows, bool withPeer) {
  std::printf("\n%zu addresses%s\n", count, withPeer ? " (peer: QListWidget)" : "");
  for (const Row& row : rows) {
    const double ours = Micros(row.ours);
    if (withPeer && row.peer) {
      const double peer = Micros(row.peer, 3);
      std::printf("  %-40s %10.1f us   peer %12.1f us   %8.1fx\n", row.call, ours, peer,
                  peer / std::max(ours, 0.01));
    } else {
      std::printf("  %-40s %10.1f us\n", row.call, ours);
    }
  }
}

void Press(QWidget* widget, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, mods);
  QApplication::sendEvent(widget, &press);
}

void Run(std::size_t count) {
  bench::AddressGenerator generator(20240601);
  bench::PackedTexts texts;
  for (std::size_t i = 0; i < count; ++i) texts.Add(generator.Next());
  SortedAddressList items;
  items.InsertMany(texts.Views());

  QLabel countLine(QStringLiteral("Number of addresses: %1").arg(items.Count()));
  CListPane pane(&items);
  pane.SetCountLine(&countLine);
  pane.resize(300, 400);
  pane.show();
  pane.setFocus();
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&pane);

  const bool withPeer = count <= 1000000;
  QListWidget stock;
  QAccessibleInterface* peer = nullptr;
  if (withPeer) {
    QStringList all;
    for (std::size_t i = 0; i < items.Count(); ++i) all << QString::fromLatin1(items.Text(i));
    stock.setUniformItemSizes(true);
    stock.setSelectionMode(QAbstractItemView::ExtendedSelection);
    stock.addItems(all);
    stock.resize(300, 400);
    stock.show();
    stock.setFocus();
    peer = QAccessible::queryAccessibleInterface(&stock);
  }
  const int last = static_cast<int>(items.Count()) - 1;
  auto end = [&] {
    Press(&pane, Qt::Key_End), Press(&pane, Qt::Key_Home), Press(&pane, Qt::Key_End);
  };
  auto peerEnd = [&] {
    Press(&stock, Qt::Key_End), Press(&stock, Qt::Key_Home), Press(&stock, Qt::Key_End);
  };
  end();
  if (withPeer) peerEnd();
  auto name = [](QAccessibleInterface* item) { (void)item->text(QAccessible::Name); };
  std::vector<Row> rows = {
      {"End, Home, End (keys)", end, peerEnd},
      {"child count", [&] { (void)list->childCount(); }, [&] { (void)peer->childCount(); }},
      {"role and description",
       [&] { (void)list->role(), (void)list->text(QAccessible::Description); },
       [&] { (void)peer->role(), (void)peer->text(QAccessible::Description); }},
      {"rows and columns (table)",
       [&] {
         (void)list->tableInterface()->rowCount(), (void)list->tableInterface()->columnCount();
       },
       [&] {
         (void)peer->tableInterface()->rowCount(), (void)peer->tableInterface()->columnCount();
       }},
      {"focused item", [&] { (void)list->focusChild(); }, [&] { (void)peer->focusChild(); }},
      {"last item: name, states",
       [&] {
         QAccessibleInterface* item = list->child(last);
         name(item), (void)item->state();
       },
       [&] {
         QAccessibleInterface* item = peer->child(last);
         name(item), (void)item->state();
       }},
      {"last item: index in parent", [&] { (void)list->indexOfChild(list->child(last)); },
       [&] { (void)peer->indexOfChild(peer->child(last)); }},
      {"selected count", [&] { (void)list->tableInterface()->selectedCellCount(); },
       [&] { (void)peer->tableInterface()->selectedCellCount(); }},
      {"cell at (last row, 0)", [&] { (void)list->tableInterface()->cellAt(last, 0); },
       [&] { (void)peer->tableInterface()->cellAt(last, 0); }},
      {"last cell: row, column, headers",
       [&] {
         auto* cell = list->child(last)->tableCellInterface();
         (void)cell->rowIndex(), (void)cell->columnIndex(), (void)cell->columnHeaderCells();
       },
       [&] {
         auto* cell = peer->child(last)->tableCellInterface();
         if (cell)
           (void)cell->rowIndex(), (void)cell->columnIndex(), (void)cell->columnHeaderCells();
       }},
      {"last row selected?", [&] { (void)list->tableInterface()->isRowSelected(last); },
       [&] { (void)peer->tableInterface()->isRowSelected(last); }},
      {"selected cells", [&] { (void)list->tableInterface()->selectedCells(); },
       [&] { (void)peer->tableInterface()->selectedCells(); }},
      {"1,000 items' names",
       [&] {
         for (int i = 0; i < 1000; ++i) name(list->child(last - i));
       },
       [&] {
         for (int i = 0; i < 1000; ++i) name(peer->child(last - i));
       }},
  };
  Report(items.Count(), rows, withPeer);

  // Every item selected (Shift+Home from the last).
  Press(&pane, Qt::Key_Home, Qt::ShiftModifier);
  if (withPeer) stock.selectAll();
  std::vector<Row> selected = {
      {"all selected: selected count", [&] { (void)list->tableInterface()->selectedCellCount(); },
       [&] { (void)peer->tableInterface()->selectedCellCount(); }},
      {"all selected: selected rows", [&] { (void)list->tableInterface()->selectedRows(); },
       [&] { (void)peer->tableInterface()->selectedRows(); }},
      {"all selected: selected cells", [&] { (void)list->tableInterface()->selectedCells(); },
       [&] { (void)peer->tableInterface()->selectedCells(); }},
      {"all selected: description", [&] { (void)list->text(QAccessible::Description); },
       [&] { (void)peer->text(QAccessible::Description); }},
  };
  Report(items.Count(), selected, withPeer);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::vector<std::size_t> counts;
  for (int i = 1; i < argc; ++i) counts.push_back(std::strtoull(argv[i], nullptr, 10));
  if (counts.empty()) counts = {1000000, 10000000};
  for (std::size_t count : counts) Run(count);
  return 0;
}
