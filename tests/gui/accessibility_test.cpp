// Every control a person can reach has a name that assistive technology
// reads out, buttons can be told apart by it, pictures have names, every
// list pane reads as a list of its items, and every command can be reached
// from the keyboard through a menu mnemonic.
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QToolBar>
#include <functional>
#include <string>
#include <vector>

#include "app/about_dlg.h"
#include "app/address_dialogs.h"
#include "app/command_table.h"
#include "app/help_browser.h"
#include "app/help_window.h"
#include "app/main_frame.h"
#include "app/zofrin_doc.h"
#include "app/zofrin_view.h"
#include "dialogs/extract_dlg.h"
#include "dialogs/lists_dlg.h"
#include "framework/list_pane.h"
#include "framework/list_pane_accessible.h"
#include "gui_test_support.h"
#include "resources/commands.h"

using namespace zofrin;
using namespace zofrin::test;

namespace {

// The window of the test rows by its name, over the main window `frame`;
// null for the main window itself.
std::unique_ptr<QWidget> MakeWindow(const QString& window, CMainFrame* frame) {
  if (window == "About") return std::make_unique<CAboutDlg>(frame);
  if (window == "Add") return std::make_unique<CAddAddressDlg>(frame);
  if (window == "Modify") return std::make_unique<CModifyAddressDlg>(frame);
  if (window == "Find") return std::make_unique<CFindAddressDlg>(frame);
  if (window == "Size of group") return std::make_unique<CGroupSizeDlg>(frame);
  if (window == "extraction") return std::make_unique<CExtractDlg>(frame);
  if (window == "lists") return std::make_unique<CListsDlg>(frame);
  if (window == "help") return std::make_unique<HelpWindow>(frame);
  return nullptr;
}

// The controls of `window` that take input, and the pictures, that have no
// accessible name; `checked` counts the widgets looked at.
QStringList UnnamedControls(QWidget* window, int& checked) {
  QStringList unnamed;
  for (QWidget* widget : window->findChildren<QWidget*>()) {
    auto* label = qobject_cast<QLabel*>(widget);
    const bool picture = label && !label->pixmap().isNull();
    const bool control = qobject_cast<QAbstractButton*>(widget) ||
                         qobject_cast<QLineEdit*>(widget) ||
                         qobject_cast<QAbstractScrollArea*>(widget) || picture;
    if (!control || widget->isHidden()) continue;
    // A scroll area's own scroll bars belong to it.
    if (qobject_cast<QAbstractScrollArea*>(widget->parentWidget())) continue;
    ++checked;
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    const QString name = accessible ? accessible->text(QAccessible::Name) : QString();
    if (name.trimmed().isEmpty()) {
      unnamed << QStringLiteral("%1 %2").arg(widget->metaObject()->className(),
                                             widget->objectName());
    }
  }
  return unnamed;
}

// Buttons whose name is shared with another button, says no word, or any
// widget that reads as a line of underscores.
QStringList UnclearNames(QWidget* window) {
  QStringList unclear;
  QStringList names;
  const QRegularExpression word(QStringLiteral("\\p{L}{2,}"));
  const QRegularExpression rule(QStringLiteral("^_+$"));
  for (QWidget* widget : window->findChildren<QWidget*>()) {
    if (widget->isHidden()) continue;
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    if (!accessible) continue;
    const QString name = accessible->text(QAccessible::Name);
    if (rule.match(name).hasMatch()) unclear << QStringLiteral("rule read as text");
    if (!qobject_cast<QAbstractButton*>(widget) || widget->inherits("QToolBarExtension")) continue;
    if (!word.match(name).hasMatch()) unclear << QStringLiteral("no word: ") + name;
    if (names.contains(name)) unclear << QStringLiteral("shared: ") + name;
    names << name;
  }
  return unclear;
}

QStringList ChildNames(QAccessibleInterface* list) {
  QStringList names;
  for (int i = 0; i < list->childCount(); ++i) names << list->child(i)->text(QAccessible::Name);
  return names;
}

// One of the six panes in its window, filled with four items, and how that
// window removes the pane's selected items.
struct PaneInWindow {
  std::unique_ptr<CZofrinDoc> document;
  std::unique_ptr<QWidget> window;
  CListPane* pane = nullptr;
  std::function<void()> removeSelected;
  QString countPrefix = QStringLiteral("Number of addresses: ");
};

const QStringList kItems = {"carl@example.net", "Ann@example.com", "dora@example.com",
                            "bob@example.org"};
const QStringList kShown = {"Ann@example.com", "bob@example.org", "carl@example.net",
                            "dora@example.com"};

void Fill(AddressListModel& model) { model.Replace(test::MakePane(kItems)); }

PaneInWindow MakePane(const QString& kind) {
  PaneInWindow made;
  if (kind == "main list") {
    made.document = std::make_unique<CZofrinDoc>();
    auto frame = std::make_unique<CMainFrame>(made.document.get());
    CZofrinView* view = frame->View();
    view->Model().Replace(test::MakePane(kItems));
    view->OnInitialUpdate();
    made.pane = view->ListPane();
    made.removeSelected = [view] { view->OnDelete(); };
    made.window = std::move(frame);
  } else if (kind == "files" || kind == "extracted") {
    auto dialog = std::make_unique<CExtractDlg>(nullptr);
    CExtractDlg* raw = dialog.get();
    if (kind == "files") {
      raw->AddFiles(kItems);
      made.pane = raw->FilesPane();
      made.removeSelected = [raw] { raw->OnRemoveFiles(); };
      made.countPrefix = QStringLiteral("Number of files: ");
    } else {
      for (const QString& item : kItems) raw->m_listAddresses.Insert(item.toStdString());
      raw->OnRemoveAddresses();  // with nothing selected: shows the count
      made.pane = raw->AddressesPane();
      made.removeSelected = [raw] { raw->OnRemoveAddresses(); };
    }
    made.window = std::move(dialog);
  } else {
    auto dialog = std::make_unique<CListsDlg>(nullptr);
    CListsDlg* raw = dialog.get();
    const int index = kind.back().digitValue();
    Fill(raw->Model(index));
    void (CListsDlg::*remove)() = index == 1   ? &CListsDlg::OnRemoveList1
                                  : index == 2 ? &CListsDlg::OnRemoveList2
                                               : &CListsDlg::OnRemoveList3;
    (raw->*remove)();  // with nothing selected: shows the count
    made.pane = raw->Pane(index);
    made.removeSelected = [raw, remove] { (raw->*remove)(); };
    made.window = std::move(dialog);
  }
  return made;
}

}  // namespace

class AccessibilityTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { UseScriptedUi(); }

  void everyControlHasAName_data() {
    QTest::addColumn<QString>("window");
    for (const char* name : {"main window", "About", "Add", "Modify", "Find", "Size of group",
                             "extraction", "lists", "help"}) {
      QTest::newRow(name) << QString::fromLatin1(name);
    }
  }

  void everyControlHasAName() {
    QFETCH(QString, window);
    CZofrinDoc document;
    CMainFrame frame(&document);
    frame.show();
    std::unique_ptr<QWidget> dialog = MakeWindow(window, &frame);
    QWidget* tested = dialog ? dialog.get() : &frame;
    tested->show();
    QVERIFY(QTest::qWaitForWindowExposed(tested));
    int checked = 0;
    const QStringList unnamed = UnnamedControls(tested, checked);
    QVERIFY(checked > 0);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));
  }

  // Buttons are told apart by name alone: none shares its name with
  // another in its window, each says a word ("+" is "Union"), and no rule
  // of underscores is read as text. Message boxes' icons are named.
  void buttonsCanBeToldApart_data() { everyControlHasAName_data(); }

  void buttonsCanBeToldApart() {
    QFETCH(QString, window);
    CZofrinDoc document;
    CMainFrame frame(&document);
    std::unique_ptr<QWidget> dialog = MakeWindow(window, &frame);
    QWidget* tested = dialog ? dialog.get() : &frame;
    tested->show();
    const QStringList unclear = UnclearNames(tested);
    QVERIFY2(unclear.isEmpty(), qPrintable(unclear.join(QStringLiteral(", "))));
    if (window == "lists") {
      auto* plus = tested->findChild<QAbstractButton*>(QStringLiteral("union"));
      QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(plus);
      QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Union"));
      QVERIFY(accessible->text(QAccessible::Description).startsWith(QStringLiteral("Union: ")));
      QCOMPARE(plus->text(), QStringLiteral("+"));  // what is shown stays
    }
  }

  void messageBoxIconsHaveNames() {
    for (QMessageBox::Icon icon : {QMessageBox::Information, QMessageBox::Question,
                                   QMessageBox::Warning, QMessageBox::Critical}) {
      QMessageBox box(icon, QStringLiteral("Zofrin"), QStringLiteral("text"));
      MessageBoxes::NameIcon(&box);
      int checked = 0;
      const QStringList unnamed = UnnamedControls(&box, checked);
      QVERIFY(checked > 0);
      QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));
    }
  }

  void panesReadAsLists_data() {
    QTest::addColumn<QString>("kind");
    for (const char* kind : {"main list", "files", "extracted", "List 1", "List 2", "List 3"}) {
      QTest::newRow(kind) << QString::fromLatin1(kind);
    }
  }

  // Each pane is a list of its items in display order, with the count line
  // as its description; the focus follows the caret, the selection shows
  // in the items' states, and a changed list is read afresh. (The events
  // that tell of these changes need a platform that carries them, which the
  // offscreen one does not: the end-to-end test hears them through AT-SPI.)
  void panesReadAsLists() {
    QFETCH(QString, kind);
    PaneInWindow made = MakePane(kind);
    CListPane* pane = made.pane;
    made.window->show();
    made.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(made.window.get()));

    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(pane);
    QCOMPARE(list->role(), QAccessible::List);
    QVERIFY(list->state().multiSelectable);
    QCOMPARE(list->childCount(), 4);
    QCOMPARE(ChildNames(list), kShown);
    QCOMPARE(list->child(2)->role(), QAccessible::ListItem);
    QCOMPARE(list->text(QAccessible::Description), made.countPrefix + QStringLiteral("4"));
    QAccessibleTableInterface* table = list->tableInterface();
    QVERIFY(table);
    QCOMPARE(table->rowCount(), 4);
    QCOMPARE(table->columnCount(), 1);
    QCOMPARE(list->indexOfChild(table->cellAt(3, 0)), 3);

    pane->setFocus(Qt::TabFocusReason);
    QTest::keyClick(pane, Qt::Key_Down);
    QCOMPARE(pane->Caret(), std::size_t{1});
    QVERIFY(list->child(1)->state().focused);
    QVERIFY(!list->child(0)->state().focused);
    QCOMPARE(list->focusChild(), list->child(1));

    QTest::keyClick(pane, Qt::Key_Down, Qt::ShiftModifier);
    QVERIFY(list->child(2)->state().focused);
    QVERIFY(!list->child(0)->state().selected);
    QVERIFY(list->child(1)->state().selected);
    QVERIFY(list->child(2)->state().selected);
    QVERIFY(!list->child(3)->state().selected);
    QCOMPARE(table->selectedRows(), QList<int>({1, 2}));

    // Selection can be set from outside too.
    QVERIFY(table->selectRow(3));
    QVERIFY(pane->List().IsSelected(3));
    QVERIFY(table->unselectRow(3));

    // Type-ahead: "d" goes to the item that begins with it.
    QTest::keyClicks(pane, QStringLiteral("d"));
    QCOMPARE(pane->Caret(), std::size_t{3});
    QCOMPARE(list->focusChild(), list->child(3));
    QCOMPARE(table->selectedRows(), QList<int>({3}));

    // The items change: the pane reads its new items and count.
    made.removeSelected();
    QCOMPARE(list->text(QAccessible::Description), made.countPrefix + QStringLiteral("3"));
    QCOMPARE(list->childCount(), 3);
    QCOMPARE(ChildNames(list), kShown.mid(0, 3));
  }

  // A pane holds no item's interface until asked, and not many after.
  void paneItemsAreMadeOnDemand() {
    SortedAddressList items;
    std::vector<std::string> texts;
    for (int i = 0; i < 20000; ++i) texts.push_back("a" + std::to_string(100000 + i) + "@x.org");
    const std::vector<std::string_view> views(texts.begin(), texts.end());
    items.InsertMany(views);
    CListPane pane(&items);
    pane.show();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&pane);
    QCOMPARE(list->childCount(), 20000);
    QAccessibleInterface* last = list->child(19999);
    QCOMPARE(last->text(QAccessible::Name), QStringLiteral("a119999@x.org"));
    QCOMPARE(list->child(19999), last);  // the same, while kept
    const QAccessible::Id id = QAccessible::uniqueId(last);
    // Reading every item keeps no more than a bounded number of them.
    for (int i = 0; i < list->childCount(); ++i) QVERIFY(list->child(i)->isValid());
    QVERIFY(!QAccessible::accessibleInterface(id));
    // A changed list lets go of items made before.
    QAccessibleInterface* first = list->child(0);
    const QAccessible::Id firstId = QAccessible::uniqueId(first);
    items.Delete(0);
    pane.Refresh();
    QCOMPARE(list->child(0)->text(QAccessible::Name), QStringLiteral("a100001@x.org"));
    QVERIFY(!QAccessible::accessibleInterface(firstId));
  }

  // A long pane reads as a table of one column, whose size a reader asks
  // for once; the caret's item stays the same object however many others
  // are read, and the description tells how many are selected.
  void longPaneKeepsTheReadersFocus() {
    SortedAddressList items;
    std::vector<std::string> texts;
    const int count = 3 * static_cast<int>(ListPaneAccessible::kMaxKept);
    for (int i = 0; i < count; ++i) texts.push_back("b" + std::to_string(100000 + i) + "@x.org");
    const std::vector<std::string_view> views(texts.begin(), texts.end());
    items.InsertMany(views);
    QWidget window;
    auto* pane = new CListPane(&items, &window);
    pane->setAccessibleName(QStringLiteral("Addresses"));
    auto* countLine = new QLabel(QStringLiteral("Number of addresses: %1").arg(count), &window);
    pane->SetCountLine(countLine);
    pane->setGeometry(0, 0, 200, 120);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    pane->setFocus();
    QTest::keyClick(pane, Qt::Key_End);

    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(pane);
    QCOMPARE(list->role(), QAccessible::Table);
    QCOMPARE(list->tableInterface()->rowCount(), count);
    QAccessibleInterface* focused = list->focusChild();
    QCOMPARE(focused->role(), QAccessible::Cell);
    QCOMPARE(list->indexOfChild(focused), count - 1);
    const QAccessible::Id id = QAccessible::uniqueId(focused);
    for (int i = 0; i < count; ++i) QVERIFY(list->child(i)->isValid());
    QCOMPARE(QAccessible::accessibleInterface(id), focused);
    QCOMPARE(list->focusChild(), focused);
    QVERIFY(focused->state().focused && focused->state().selected);
    QCOMPARE(list->text(QAccessible::Description),
             QStringLiteral("Number of addresses: %1, 1 selected").arg(count));
    QTest::keyClick(pane, Qt::Key_Home, Qt::ShiftModifier);
    QCOMPARE(list->text(QAccessible::Description),
             QStringLiteral("Number of addresses: %1, %1 selected").arg(count));
    QCOMPARE(list->focusChild()->text(QAccessible::Description),
             QStringLiteral("%1 selected").arg(count));
    QCOMPARE(list->tableInterface()->selectedCellCount(), count);
    QCOMPARE(list->tableInterface()->selectedRows().size(), ListPaneAccessible::kMaxReported);

    // A result said while the pane has the focus is the caret's item's
    // description until the caret moves.
    pane->Announce(QStringLiteral("Addresses: 3 addresses"));
    QCOMPARE(list->focusChild()->text(QAccessible::Description),
             QStringLiteral("Addresses: 3 addresses"));
    QTest::keyClick(pane, Qt::Key_Down);
    QVERIFY(list->focusChild()->text(QAccessible::Description).isEmpty());

    // A reader keeps the role it read first: a pane emptied, or filled
    // again, reads under a new identity with the role that fits its size.
    const QAccessible::Id tableId = QAccessible::uniqueId(list);
    items.Reset();
    pane->Refresh();
    QAccessibleInterface* emptied = QAccessible::queryAccessibleInterface(pane);
    QCOMPARE(emptied->role(), QAccessible::List);
    QVERIFY(!QAccessible::accessibleInterface(tableId));
    const QAccessible::Id listId = QAccessible::uniqueId(emptied);
    items.InsertMany(views);
    pane->Refresh();
    QAccessibleInterface* filled = QAccessible::queryAccessibleInterface(pane);
    QCOMPARE(filled->role(), QAccessible::Table);
    QCOMPARE(filled->focusChild()->role(), QAccessible::Cell);
    QVERIFY(!QAccessible::accessibleInterface(listId));
  }

  // An empty pane with the focus looks different from one without it.
  void focusedEmptyPaneShowsTheFocus() {
    SortedAddressList empty;
    QWidget window;
    auto* pane = new CListPane(&empty, &window);
    pane->setGeometry(0, 0, 200, 120);
    auto* other = new QLineEdit(&window);
    other->setGeometry(0, 130, 200, 20);
    window.resize(200, 160);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    other->setFocus();
    const QImage unfocused = pane->viewport()->grab().toImage();
    pane->setFocus();
    QVERIFY(pane->hasFocus());
    QVERIFY(pane->viewport()->grab().toImage() != unfocused);
  }

  // The guide reads as the toolkit's text browser is read: one read-only
  // text, with a caret that the keyboard moves, so that a screen reader
  // reads it by line and whole; its headings are heading blocks and its
  // pictures keep their alternative text.
  void guideReadsAsAText() {
    HelpWindow window;
    window.show();
    auto* browser = window.findChild<QTextBrowser*>(QStringLiteral("helpBrowser"));
    QAccessibleInterface* document = QAccessible::queryAccessibleInterface(browser);
    QVERIFY(document->state().readOnly);
    QAccessibleTextInterface* text = document->textInterface();
    QVERIFY(text);
    const QString all = text->text(0, text->characterCount());
    QVERIFY(all.contains(QStringLiteral("Using Zofrin")));
    QVERIFY(all.contains(QStringLiteral("The main window")));
    // Down moves the caret to the next line, which a reader then speaks.
    browser->setFocus();
    QCOMPARE(text->cursorPosition(), 0);
    QTest::keyClick(browser, Qt::Key_Down);
    QVERIFY(text->cursorPosition() > 0);
    int startOffset = 0, endOffset = 0;
    QVERIFY(!text->textAtOffset(text->cursorPosition(), QAccessible::LineBoundary, &startOffset,
                                &endOffset)
                 .isEmpty());

    QStringList headings, pictures;
    for (QTextBlock block = browser->document()->begin(); block.isValid(); block = block.next()) {
      if (block.blockFormat().headingLevel() > 0) headings << block.text();
      for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QString alternative = AlternativeText(it.fragment().charFormat());
        if (!alternative.isEmpty()) pictures << alternative;
      }
    }
    QVERIFY2(headings.contains(QStringLiteral("Using Zofrin")), qPrintable(headings.join("|")));
    QVERIFY(headings.contains(QStringLiteral("The main window")));
    QCOMPARE(pictures, QStringList({"Zofrin's main window with a list of addresses",
                                    "The lists dialog with three lists"}));
  }

  // Each menu and each item in it has a mnemonic of its own, so that every
  // command is a few keys away.
  // A menu item reads as its text alone; its shortcut is its key binding.
  void menuItemsReadWithoutTheirShortcuts() {
    CZofrinDoc document;
    CMainFrame frame(&document);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    int shortcuts = 0;
    for (QAction* title : frame.menuBar()->actions()) {
      QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(title->menu());
      QVERIFY(menu);
      for (int i = 0; i < menu->childCount(); ++i) {
        QAccessibleInterface* item = menu->child(i);
        if (item->role() == QAccessible::Separator) continue;
        const QString name = item->text(QAccessible::Name);
        QVERIFY2(!name.contains(QLatin1Char('\t')) && !name.contains(QLatin1Char('&')),
                 qPrintable(name));
        const QAction* action = title->menu()->actions().at(i);
        if (action->shortcut().isEmpty()) continue;
        ++shortcuts;
        QCOMPARE(item->text(QAccessible::Accelerator),
                 action->shortcut().toString(QKeySequence::NativeText));
      }
    }
    QCOMPARE(shortcuts, 4);  // New, Open, Save, What's This?
  }

  void everyCommandHasAMnemonic() {
    QStringList titles;
    for (int index = 1; index < int(std::size(commands::kMenuTitles)); ++index) {
      const QString title = QString::fromLatin1(commands::kMenuTitles[index]);
      QVERIFY2(title.contains(QLatin1Char('&')), qPrintable(title));
      titles << title.mid(title.indexOf(QLatin1Char('&')) + 1, 1).toLower();
      QStringList keys;
      for (const CommandRow& row : CommandTable()) {
        if (row.menu != commands::Menu(index) || !*row.texts->menu) continue;
        const QString text = QString::fromLatin1(row.texts->menu);
        QVERIFY2(text.contains(QLatin1Char('&')), qPrintable(text));
        keys << text.mid(text.indexOf(QLatin1Char('&')) + 1, 1).toLower();
      }
      QVERIFY(!keys.isEmpty());
      QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), keys.size());
    }
    QCOMPARE(QSet<QString>(titles.begin(), titles.end()).size(), titles.size());
  }
};

ZOFRIN_GUI_TEST_MAIN(AccessibilityTest)

#include "accessibility_test.moc"
