// The view's commands on the main list: Delete, Crop, the selection
// commands, their enabling on menu items, toolbar buttons and the context
// menu, the exact lookup and the context menu itself.
#include <QAction>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTest>
#include <QToolBar>
#include <memory>

#include "app/main_frame.h"
#include "app/zofrin_doc.h"
#include "app/zofrin_view.h"
#include "gui_test_support.h"

using namespace zofrin;
using namespace zofrin::commands;
using namespace zofrin::test;

namespace {

const QStringList kFive = {"a1@example.com", "b2@example.com", "c3@example.com", "d4@example.com",
                           "e5@example.com"};

// The commands whose enabling depends on the list and its selection.
const QList<int> kRuled = {kDelete,          kCrop,   kSelectAll, kUnselectAll,
                           kInvertSelection, kModify, kFind};

QString CountLine(int count) { return QStringLiteral("Number of addresses: %1").arg(count); }

}  // namespace

class ViewTest : public QObject {
  Q_OBJECT

 private slots:
  // Scripted UI is switched on before any window exists, so message boxes raised during a test are
  // collected for cleanup to check.
  void init() {
    UseScriptedUi();
    m_document = std::make_unique<CZofrinDoc>();
    m_frame = std::make_unique<CMainFrame>(m_document.get());
    // The view belongs to the frame, so only a plain pointer is kept; it dangles once the frame is
    // reset.
    m_view = m_frame->View();
    // The frame must be shown and exposed before a test runs: menus only pop up on a visible
    // window, and the viewport height and row rectangles the tests measure only take real values
    // then.
    m_frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_frame.get()));
  }

  void cleanup() {
    // The frame was built on the document's pointer, so it is destroyed first; resetting the
    // document first would leave the frame pointing at a freed document while it is torn down.
    m_frame.reset();
    m_document.reset();
    // Every box a test expects, it takes; any other one is a fault.
    const auto shown = MessageBoxes::TakeShown();
    // The ternary keeps front() from being called on an empty list; the failure message names the
    // first unexpected box.
    QVERIFY2(shown.empty(), shown.empty() ? "" : qPrintable(shown.front().text));
  }

  void initialUpdateShowsTheSet() {
    // The group size is set to an odd value first, so the later check shows that OnInitialUpdate
    // resets it to 50.
    m_view->m_nGroupSize = 7;
    Show({"eve@example.com", "ann@example.com", "Carl@example.net"}, {0});
    // Sorting ignores case: "Carl" falls between "ann" and "eve", whereas a plain byte order would
    // put the capital C first.
    QCOMPARE(Texts(m_view->List()),
             QStringList({"ann@example.com", "Carl@example.net", "eve@example.com"}));
    // A second initial update starts over: nothing selected, group size 50.
    m_view->OnInitialUpdate();
    QCOMPARE(m_view->List().SelectedCount(), std::size_t{0});
    QCOMPARE(m_view->m_nGroupSize, 50);
    QCOMPARE(m_view->CountText(), CountLine(3));
    QCOMPARE(m_view->findChild<QLabel*>(QStringLiteral("countLine"))->text(), CountLine(3));
    QCOMPARE(m_frame->centralWidget()->size(), m_view->FormSize());
  }

  // Delete removes the selected items and Crop keeps only them: with items 1 and 3 of five
  // selected, Delete leaves a1, c3 and e5, and Crop leaves b2 and d4. Crop with nothing selected
  // empties the list and sets the modified flag. Crop with all selected, or Delete with none,
  // changes nothing and leaves the flag clear.
  void deleteAndCrop_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QStringList>("remaining");
    QTest::addColumn<bool>("modified");
    QTest::newRow("delete items 1 and 3 of five")
        << int(kDelete) << QList<int>{1, 3}
        << QStringList{"a1@example.com", "c3@example.com", "e5@example.com"} << true;
    QTest::newRow("delete all") << int(kDelete) << QList<int>{0, 1, 2, 3, 4} << QStringList{}
                                << true;
    QTest::newRow("delete with nothing selected") << int(kDelete) << QList<int>{} << kFive << false;
    QTest::newRow("crop items 1 and 3 of five")
        << int(kCrop) << QList<int>{1, 3} << QStringList{"b2@example.com", "d4@example.com"}
        << true;
    QTest::newRow("crop with nothing selected")
        << int(kCrop) << QList<int>{} << QStringList{} << true;
    QTest::newRow("crop with all selected")
        << int(kCrop) << QList<int>{0, 1, 2, 3, 4} << kFive << false;
  }

  // The handlers run directly, also where their enabling rule would stop
  // them: then they must change nothing.
  void deleteAndCrop() {
    QFETCH(int, command);
    QFETCH(QList<int>, selected);
    QFETCH(QStringList, remaining);
    QFETCH(bool, modified);
    Show(kFive, selected);
    if (command == kDelete) {
      m_view->OnDelete();
    } else {
      m_view->OnCrop();
    }
    QCOMPARE(Texts(m_view->List()), remaining);
    // The document's set must agree with the view item for item, in the same sorted order.
    QCOMPARE(SortedKeys(m_document->Addresses().Set()), remaining);
    QCOMPARE(m_document->IsModified(), modified);
    QCOMPARE(m_view->CountText(), CountLine(int(remaining.size())));
    // Delete leaves nothing selected, Crop keeps only selected items.
    QCOMPARE(m_view->List().SelectedCount(), std::size_t(command == kCrop ? remaining.size() : 0));
    // The enabling rules follow the change without a menu being opened.
    for (int id : kRuled) {
      QCOMPARE(m_frame->Action(Id(id))->isEnabled(), m_view->IsEnabled(Id(id)));
    }
  }

  // Rules the rows encode: Delete and Unselect All need a selected item; Crop and Select All need
  // an unselected one; Invert, Modify and Find need a non-empty list. So with three items all
  // selected, only Crop and Select All are off.
  void enablingRules_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QList<int>>("enabled");
    QTest::newRow("empty list") << 0 << QList<int>{} << QList<int>{};
    QTest::newRow("none selected")
        << 3 << QList<int>{} << QList<int>{kCrop, kSelectAll, kInvertSelection, kModify, kFind};
    QTest::newRow("some selected") << 3 << QList<int>{1} << kRuled;
    QTest::newRow("all selected") << 3 << QList<int>{0, 1, 2}
                                  << QList<int>{kDelete, kUnselectAll, kInvertSelection, kModify,
                                                kFind};
    QTest::newRow("the one item selected")
        << 1 << QList<int>{0}
        << QList<int>{kDelete, kUnselectAll, kInvertSelection, kModify, kFind};
  }

  // Each rule holds for the menu item, the toolbar button and the context
  // menu item alike, and is evaluated again when a menu opens.
  void enablingRules() {
    QFETCH(int, count);
    QFETCH(QList<int>, selected);
    QFETCH(QList<int>, enabled);
    // The first `count` addresses of the five are shown, none selected yet.
    Show(kFive.mid(0, count), {});
    // Selected behind the view's back: only opening a menu shows it.
    for (int index : selected) m_view->Model().SetSel(true, std::size_t(index));
    // Popping up the Select menu is what makes the enabling rules run again here; QTRY_VERIFY
    // waits until the menu is actually on screen.
    QMenu* selectMenu = Menu(QStringLiteral("&Select"));
    selectMenu->popup(m_frame->mapToGlobal(QPoint(10, 10)));
    QTRY_VERIFY(selectMenu->isVisible());
    selectMenu->hide();

    for (int id : kRuled) {
      const bool expected = enabled.contains(id);
      const QString what = QString::number(id);
      QVERIFY2(m_view->IsEnabled(Id(id)) == expected, qPrintable(what));
      QVERIFY2(m_frame->Action(Id(id))->isEnabled() == expected, qPrintable(what));
      // widgetForAction gives null for commands without a toolbar button, so only buttons that
      // exist are checked.
      if (QWidget* button = m_frame->ToolBar()->widgetForAction(m_frame->Action(Id(id)))) {
        QVERIFY2(button->isEnabled() == expected, qPrintable(what));
      }
    }
    QCOMPARE(ContextItem(kDelete)->isEnabled(), enabled.contains(kDelete));
    QCOMPARE(ContextItem(kModify)->isEnabled(), enabled.contains(kModify));
    // Add is enabled in every row, even on an empty list.
    QVERIFY(ContextItem(kAdd)->isEnabled());
    // A disabled command does nothing when it is asked for anyway.
    if (!enabled.contains(kDelete)) {
      // Dispatching Delete while it is disabled must leave the item count as it was.
      m_frame->Dispatch(kDelete);
      QCOMPARE(m_view->List().Count(), std::size_t(count));
    }
  }

  // Invert flips each item: with four items and 0 and 2 selected, it yields 1 and 3. With none
  // selected, it selects all.
  void selectionCommands_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("command");
    QTest::addColumn<QList<int>>("after");
    QTest::newRow("invert four with 0 and 2 selected")
        << 4 << QList<int>{0, 2} << int(kInvertSelection) << QList<int>{1, 3};
    QTest::newRow("invert with none selected")
        << 3 << QList<int>{} << int(kInvertSelection) << QList<int>{0, 1, 2};
    QTest::newRow("select all") << 4 << QList<int>{2} << int(kSelectAll) << QList<int>{0, 1, 2, 3};
    QTest::newRow("unselect all") << 4 << QList<int>{0, 3} << int(kUnselectAll) << QList<int>{};
    QTest::newRow("unselect the one item")
        << 1 << QList<int>{0} << int(kUnselectAll) << QList<int>{};
  }

  void selectionCommands() {
    QFETCH(int, count);
    QFETCH(QList<int>, selected);
    QFETCH(int, command);
    QFETCH(QList<int>, after);
    // Each row runs once with the modified flag clear and once with it set, showing that selection
    // commands neither set nor clear it.
    for (const bool modified : {false, true}) {
      Show(kFive.mid(0, count), selected);
      m_document->SetModifiedFlag(modified);
      m_frame->Dispatch(Id(command));
      QCOMPARE(SelectedIndexes(m_view->List()), after);
      QCOMPARE(Texts(m_view->List()), kFive.mid(0, count));
      QCOMPARE(m_document->Addresses().Set().Count(), std::size_t(count));
      QCOMPARE(m_document->IsModified(), modified);
      // Delete's enabling follows the new selection right after dispatch, with no menu opened.
      QCOMPARE(m_frame->Action(kDelete)->isEnabled(), !after.isEmpty());
    }
  }

  // The set holds both "Ann" and "ann" as separate entries, and the lookup is exact, so "ANN" is
  // not found even though it differs only in case.
  void findAddress_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("found");
    QTest::newRow("lower-case twin") << "ann@example.com" << true;
    QTest::newRow("capitalised twin") << "Ann@example.com" << true;
    QTest::newRow("third spelling, not in the set") << "ANN@example.com" << false;
    QTest::newRow("absent") << "bob@example.com" << false;
    QTest::newRow("first item") << "a00@example.com" << true;
    QTest::newRow("last item") << "zz39@example.com" << true;
  }

  void findAddress() {
    QFETCH(QString, address);
    QFETCH(bool, found);
    // Enough items around the twins to scroll each of them to the top.
    QStringList addresses = {"Ann@example.com", "ann@example.com"};
    // Two-digit padding makes a00 to a39 and zz00 to zz39 sort in numeric order, so a00 is the
    // first item and zz39 the last.
    for (int i = 0; i < 40; ++i) {
      addresses << QStringLiteral("a%1@example.com").arg(i, 2, 10, QLatin1Char('0'))
                << QStringLiteral("zz%1@example.com").arg(i, 2, 10, QLatin1Char('0'));
    }
    // Item 3 selected and the top at 5 are the state a miss must leave untouched.
    Show(addresses, {3});
    const SortedAddressList& list = m_view->List();
    m_view->Model().ScrollTo(5);

    const std::size_t index = m_view->FindAddress(address.toStdString());
    if (!found) {
      QCOMPARE(index, SortedAddressList::npos);
      QCOMPARE(list.TopIndex(), std::size_t{5});
    } else {
      QVERIFY(index != SortedAddressList::npos);
      QCOMPARE(QString::fromStdString(std::string(list.Text(index))), address);
      // A found item near the end cannot reach the top, because the list never scrolls past its
      // last full page. For example, with 82 items and 10 visible rows, lastTop is 72, so finding
      // zz39 at index 81 puts the top at 72.
      const std::size_t lastTop =
          list.Count() - m_view->ListPane()->viewport()->height() / m_view->ListPane()->RowHeight();
      QCOMPARE(list.TopIndex(), std::min(index, lastTop));
      // The scroll bar's value counts rows and equals the top index.
      QCOMPARE(m_view->ListPane()->verticalScrollBar()->value(), int(list.TopIndex()));
    }
    // Finding moves the view only; the selection stays on item 3, and the document is not
    // modified.
    QCOMPARE(SelectedIndexes(list), QList<int>{3});
    QVERIFY(!m_document->IsModified());
  }

  void contextMenuItems() {
    QStringList texts;
    for (QAction* action : m_frame->ContextMenu()->actions()) {
      // A separator is recorded as "|" so the expected list shows where it sits.
      texts << (action->isSeparator() ? QStringLiteral("|") : action->text());
    }
    QCOMPARE(texts, QStringList({"Add...", "Modify...", "Delete", "|", "Extract from CB"}));
    // The chosen item reaches the view like the menu command.
    Show(kFive, {0});
    // Triggering the context item deletes the selected item 0, leaving the last four.
    ContextItem(kDelete)->trigger();
    QCOMPARE(Texts(m_view->List()), kFive.mid(1));
    QVERIFY(m_document->IsModified());
  }

  void contextMenuPlaces_data() {
    QTest::addColumn<QString>("request");
    QTest::newRow("Shift+F10") << "Shift+F10";
    // The window system turns the Menu key into a keyboard request.
    QTest::newRow("Menu key") << "keyboard request";
    QTest::newRow("right click") << "right click";
  }

  void contextMenuPlaces() {
    QFETCH(QString, request);
    Show(kFive, {1});
    CListPane* pane = m_view->ListPane();
    m_frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_frame.get()));
    pane->setFocus();
    // For both keyboard requests, the menu appears at (5, 5) of the view, not at the event's (40,
    // 40); only a right click places it at the clicked point.
    QPoint expected = m_view->mapToGlobal(QPoint(5, 5));
    if (request == "Shift+F10") {
      // Through the window, as the keyboard delivers it.
      QTest::keyClick(m_frame->windowHandle(), Qt::Key_F10, Qt::ShiftModifier);
    } else if (request == "keyboard request") {
      QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(40, 40),
                              pane->mapToGlobal(QPoint(40, 40)));
      QApplication::sendEvent(pane, &event);
    } else {
      // The mouse event goes to the viewport in the viewport's own coordinates, at the centre of
      // row 2.
      const QPoint local = pane->RowRect(2).center();
      QContextMenuEvent event(QContextMenuEvent::Mouse, local,
                              pane->viewport()->mapToGlobal(local));
      QApplication::sendEvent(pane->viewport(), &event);
      expected = pane->viewport()->mapToGlobal(local);
    }
    QMenu* menu = m_frame->ContextMenu();
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(menu->pos(), expected);
    menu->hide();
    // Opening the menu changes neither the list nor the flag.
    QCOMPARE(SelectedIndexes(m_view->List()), QList<int>{1});
    QVERIFY(!m_document->IsModified());
  }

  // The Delete key and a double click are the list's own business: they
  // edit nothing.
  void listKeysDoNotEdit() {
    Show(kFive, {2});
    CListPane* pane = m_view->ListPane();
    pane->setFocus();
    QTest::keyClick(pane, Qt::Key_Delete);
    // The double click lands on the selected row 2, where an edit would be most likely to happen.
    QTest::mouseDClick(pane->viewport(), Qt::LeftButton, {}, pane->RowRect(2).center());
    QCOMPARE(Texts(m_view->List()), kFive);
    QVERIFY(!m_document->IsModified());
  }

 private:
  // Puts `addresses` into the document, runs the initial update and selects
  // the given items.
  void Show(const QStringList& addresses, const QList<int>& selected) {
    ShowAddresses(m_view, addresses);
    for (int index : selected) m_view->Model().SetSel(true, std::size_t(index));
    // Selecting through the model bypasses the view, so the command UI is brought up to date here;
    // enablingRules selects afterwards without this step on purpose.
    m_frame->UpdateCommandUI();
  }

  // The title is matched with its '&' mnemonic as written; gives null when no top-level menu
  // matches.
  QMenu* Menu(const QString& title) const {
    for (QAction* action : m_frame->menuBar()->actions()) {
      if (action->text() == title) return action->menu();
    }
    return nullptr;
  }

  QAction* ContextItem(Id id) const {
    // Context items are found by the object name "context" followed by the numeric id; gives null
    // when none matches.
    return m_frame->ContextMenu()->findChild<QAction*>(QStringLiteral("context%1").arg(id));
  }

  std::unique_ptr<CZofrinDoc> m_document;
  std::unique_ptr<CMainFrame> m_frame;
  CZofrinView* m_view = nullptr;
};

ZOFRIN_GUI_TEST_MAIN(ViewTest)
#include "view_test.moc"
