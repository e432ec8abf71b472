// Start-up and the main window: the command line, the window's title, size
// and place, its menus, toolbar and status bar.
#include <QAction>
#include <QEnterEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolTip>
#include <cmath>

#include "app/command_table.h"
#include "app/main_frame.h"
#include "app/zofrin_app.h"
#include "app/zofrin_doc.h"
#include "app/zofrin_view.h"
#include "framework/contrast.h"
#include "framework/document_controller.h"
#include "gui_test_support.h"

using namespace zofrin;
using namespace zofrin::commands;
using namespace zofrin::test;

namespace {

// How many pixels of `picture`, laid on `background`, stand out from it by
// a contrast of at least 3:1.
int VisiblePixels(const QPixmap& picture, const QColor& background) {
  QImage laid(picture.size(), QImage::Format_RGB32);
  laid.fill(background);
  QPainter(&laid).drawPixmap(0, 0, picture);
  int visible = 0;
  for (int y = 0; y < laid.height(); ++y) {
    for (int x = 0; x < laid.width(); ++x) {
      if (Contrast(laid.pixelColor(x, y), background) >= 3) ++visible;
    }
  }
  return visible;
}

}  // namespace

// Each test builds its own CZofrinApp and main window; only the two files made once in
// initTestCase are shared, and cleanup fails any test that leaves a message box it did not take.
class MainFrameTest : public QObject {
  Q_OBJECT

 private slots:
  // QtTest calls this before any test or data function, so commandLine_data can already use m_list
  // and m_damaged; m_list is a list of three addresses, and m_damaged holds bytes that opening
  // rejects with "Unexpected file format.".
  void initTestCase() {
    QVERIFY(m_dir.isValid());
    m_list = m_dir.filePath("three.lse");
    WriteBytes(m_list, ListBytes({"ann@example.com", "bob@example.com", "carl@example.net"}));
    m_damaged = m_dir.filePath("damaged.lse");
    WriteBytes(m_damaged, QByteArray::fromHex("0100"));
  }

  // Removing the settings file gives each test a start with no stored recent file list;
  // recentFilesReadAtStartUp writes one for itself.
  void init() {
    UseScriptedUi();
    QFile::remove(SettingsFile());
  }

  void cleanup() {
    // Any box still recorded here was neither expected nor taken by the test, so its text becomes
    // the failure message.
    const auto shown = MessageBoxes::TakeShown();
    QVERIFY2(shown.empty(), shown.empty() ? "" : qPrintable(shown.front().text));
  }

  // "runs" is what InitInstance returns and whether the window is shown; "failed" means a nonzero
  // exit code. The /p and /pt rows, with either sign, stop without failing and without a box,
  // unlike a damaged or missing file.
  void commandLine_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("runs");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::newRow("none") << QStringList{} << true << false << "Untitled - Zofrin"
                          << "";
    QTest::newRow("a list file") << QStringList{m_list} << true << false << "three.lse - Zofrin"
                                 << "";
    QTest::newRow("/p") << QStringList{"/p", m_list} << false << false << ""
                        << "";
    QTest::newRow("-p") << QStringList{"-p", m_list} << false << false << ""
                        << "";
    QTest::newRow("/pt") << QStringList{"/pt", m_list, "printer", "driver", "port"} << false
                         << false << ""
                         << "";
    QTest::newRow("-pt") << QStringList{"-pt", m_list, "printer", "driver", "port"} << false
                         << false << ""
                         << "";
    QTest::newRow("damaged file") << QStringList{m_damaged} << false << true << ""
                                  << "Unexpected file format.";
    // The warning names the full path as it was given on the command line.
    QTest::newRow("missing file") << QStringList{m_dir.filePath("none.lse")} << false << true << ""
                                  << m_dir.filePath("none.lse") + " was not found.";
    // Switches are compared with their letter case: "/P" is an unknown
    // switch, which is passed over.
    QTest::newRow("/P") << QStringList{"/P", m_list} << true << false << "three.lse - Zofrin"
                        << "";
  }

  void commandLine() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, runs);
    QFETCH(bool, failed);
    QFETCH(QString, title);
    QFETCH(QString, message);
    CZofrinApp app;
    // The return value and the exit code are separate: a /p row gives false with code 0, while a
    // damaged file gives false with a nonzero code.
    QCOMPARE(app.InitInstance(arguments), runs);
    QCOMPARE(app.ExitCode() != 0, failed);
    QCOMPARE(app.MainFrame()->isVisible(), runs);
    if (runs) QCOMPARE(app.MainFrame()->windowTitle(), title);
    const auto shown = MessageBoxes::TakeShown();
    // QCOMPARE needs both sides of the same type, hence std::size_t to match size().
    QCOMPARE(shown.size(), std::size_t(message.isEmpty() ? 0 : 1));
    if (!message.isEmpty()) {
      QCOMPARE(shown[0].caption, QStringLiteral("Zofrin"));
      QCOMPARE(shown[0].text, message);
      QCOMPARE(shown[0].icon, QMessageBox::Warning);
    }
  }

  void startsWithAnEmptyList() {
    CZofrinApp app;
    QVERIFY(app.InitInstance({}));
    CMainFrame* frame = app.MainFrame();
    QVERIFY(QTest::qWaitForWindowExposed(frame));
    QCOMPARE(frame->View()->CountText(), QStringLiteral("Number of addresses: 0"));
    QCOMPARE(frame->toolBarArea(frame->ToolBar()), Qt::TopToolBarArea);
    auto* ready = frame->findChild<QLabel*>(QStringLiteral("readyLabel"));
    QVERIFY(ready);
    QCOMPARE(ready->text(), QStringLiteral("Ready"));
    QVERIFY(ready->isVisible());
    // No temporary message is what leaves the Ready label visible; statusBarPrompt shows the two
    // taking turns.
    QVERIFY(frame->statusBar()->currentMessage().isEmpty());
    QVERIFY(!frame->Controller()->Document()->IsModified());
  }

  // The window keeps one size, exactly the view's form plus the bars, and
  // opens at (75, 50).
  void fixedSizeAndPlace() {
    CZofrinApp app;
    QVERIFY(app.InitInstance({}));
    CMainFrame* frame = app.MainFrame();
    QVERIFY(QTest::qWaitForWindowExposed(frame));
    // The first top-level placement is fixed, not chosen by the window manager.
    QCOMPARE(frame->pos(), QPoint(75, 50));
    // Equal minimum and maximum sizes are what keep the window at one size, which is also why the
    // maximize button is off.
    QCOMPARE(frame->minimumSize(), frame->maximumSize());
    QCOMPARE(frame->size(), frame->minimumSize());
    QVERIFY(!(frame->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(frame->windowFlags() & Qt::WindowMinimizeButtonHint);
    QCOMPARE(frame->centralWidget()->size(), frame->View()->FormSize());
    const QSize size = frame->size();

    // Asking for 100 pixels more each way must leave the size unchanged, because it is held
    // between the equal limits.
    frame->resize(size + QSize(100, 100));
    QCOMPARE(frame->size(), size);
    // Loading a list must not resize the view's form or the window.
    QVERIFY(frame->Controller()->OpenDocumentFile(m_list));
    QCOMPARE(frame->size(), size);
    QCOMPARE(frame->centralWidget()->size(), frame->View()->FormSize());
  }

  // A drop is accepted before anything runs; the save prompt and the
  // opening come after the drop has ended.
  void dropSucceedsBeforeTheListOpens() {
    CZofrinApp app;
    QVERIFY(app.InitInstance({}));
    CMainFrame* frame = app.MainFrame();
    // A modified document makes opening another list ask first whether to save.
    app.Document()->SetModifiedFlag(true);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(m_list)});
    // A drop reaches the window that accepted the drag's entry.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // The answer is queued before the drop, but it is used only by the prompt that appears after
    // the drop has returned.
    MessageBoxes::QueueAnswer(QMessageBox::No);
    QApplication::sendEvent(frame, &drop);
    QVERIFY(drop.isAccepted());
    // Right after sendEvent returns, no box has been shown and the title is still Untitled, so the
    // opening has been put off until later.
    QVERIFY(MessageBoxes::TakeShown().empty());
    QCOMPARE(frame->windowTitle(), QStringLiteral("Untitled - Zofrin"));
    // QTRY_COMPARE runs the event loop until the deferred opening has happened; then exactly one
    // box, the save prompt answered No, has been shown.
    QTRY_COMPARE(frame->windowTitle(), QStringLiteral("three.lse - Zofrin"));
    QCOMPARE(MessageBoxes::TakeShown().size(), std::size_t(1));
  }

  void toolbarOrder() {
    CZofrinApp app;
    QVERIFY(app.InitInstance({}));
    CMainFrame* frame = app.MainFrame();
    // Left to right; 0 is a separator.
    const QList<int> expected = {kFileNew,
                                 kFileOpen,
                                 kFileSave,
                                 0,
                                 kAdd,
                                 kModify,
                                 kDelete,
                                 kCrop,
                                 0,
                                 kSelectAll,
                                 kUnselectAll,
                                 0,
                                 kCopySelected,
                                 kCopySelectedCommas,
                                 kCopyGroup,
                                 kCopyGroupCommas,
                                 0,
                                 kExtractFromFiles,
                                 kExtractFromClipboard,
                                 0,
                                 kListsOperations,
                                 0,
                                 kHelpTopics};
    QList<int> actual;
    for (QAction* action : frame->ToolBar()->actions()) {
      if (action->isSeparator()) {
        actual << 0;
        continue;
      }
      // Each button is traced back to its command by looking for the table row whose action it is;
      // a button that belongs to no row keeps -1, so the list comparison fails.
      int id = -1;
      for (const CommandRow& row : CommandTable()) {
        if (frame->Action(row.id) == action) id = row.id;
      }
      actual << id;
      // Every button has a picture, also on a desktop without an icon theme,
      // and it stands out on a dark toolbar as on a light one.
      QVERIFY2(!action->icon().pixmap(16, 15).isNull(), qPrintable(action->toolTip()));
      // The two backgrounds are a dark and a light gray; at least 5 pixels must reach 3:1 contrast
      // against each one.
      for (const QColor& background : {QColor(53, 53, 53), QColor(240, 240, 240)}) {
        QVERIFY2(VisiblePixels(action->icon().pixmap(16, 16), background) >= 5,
                 qPrintable(action->toolTip() + QStringLiteral(" on ") + background.name()));
      }
    }
    QCOMPARE(actual, expected);
    // Tooltips are compared exactly as the command table spells them.
    QCOMPARE(frame->Action(kDelete)->toolTip(), QStringLiteral("Delete adresses"));
    QCOMPARE(frame->Action(kUnselectAll)->toolTip(), QStringLiteral("Unselect all"));
  }

  void menus() {
    CZofrinApp app;
    QVERIFY(app.InitInstance({}));
    CMainFrame* frame = app.MainFrame();
    QStringList titles;
    // Titles keep their & mnemonic markers, as the expected list shows.
    for (QAction* action : frame->menuBar()->actions()) titles << action->text();
    QCOMPARE(titles,
             QStringList({"&File", "&Edit", "&Select", "&Insert", "E&xtract", "&Lists", "&Help"}));
    // Without recent files the File menu shows the grayed placeholder.
    QMenu* file = frame->menuBar()->actions().first()->menu();
    QStringList items;
    for (QAction* action : file->actions()) {
      // Recent file entries that have no file behind them are hidden, so with no settings only the
      // placeholder appears.
      if (!action->isVisible()) continue;
      // A shortcut shows after a tab, beside the item's text.
      const QString shortcut = action->shortcut().toString(QKeySequence::NativeText);
      items << (action->isSeparator() ? QStringLiteral("|")
                : shortcut.isEmpty()  ? action->text()
                                      : action->text() + QLatin1Char('\t') + shortcut);
      // The placeholder is listed but cannot be chosen.
      if (action->text() == QStringLiteral("Recent File")) QVERIFY(!action->isEnabled());
    }
    QCOMPARE(items, QStringList({"&New\tCtrl+N", "&Open...\tCtrl+O", "&Save\tCtrl+S", "Save &As...",
                                 "|", "Recent File", "|", "E&xit"}));
  }

  // The status bar shows a command's prompt while its button is pointed at,
  // and "Ready" again afterwards.
  void statusBarPrompt() {
    CZofrinApp app;
    QVERIFY(app.InitInstance({}));
    CMainFrame* frame = app.MainFrame();
    QVERIFY(QTest::qWaitForWindowExposed(frame));
    QWidget* button = frame->ToolBar()->widgetForAction(frame->Action(kCrop));
    QVERIFY(button);
    auto* ready = frame->findChild<QLabel*>(QStringLiteral("readyLabel"));
    // The enter event goes straight to the tool button, so no real pointer movement is needed.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), button->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(button, &enter);
    QCOMPARE(frame->statusBar()->currentMessage(),
             QStringLiteral("Delete unselected adresses from the list"));
    // The prompt and the Ready label take turns: the label hides while a message is shown.
    QVERIFY(!ready->isVisible());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    QVERIFY(frame->statusBar()->currentMessage().isEmpty());
    QVERIFY(ready->isVisible());
  }

  // A button's tooltip names its command; Help Topics has none, and no
  // prompt either.
  void toolbarTooltips_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("tooltip");
    QTest::addColumn<QString>("prompt");
    QTest::newRow("Crop") << int(kCrop) << "Delete unselected"
                          << "Delete unselected adresses from the list";
    QTest::newRow("Help Topics") << int(kHelpTopics) << ""
                                 << "";
  }

  // Each row checks one button; an empty tooltip means no tooltip may appear.
  void toolbarTooltips() {
    QFETCH(int, command);
    QFETCH(QString, tooltip);
    QFETCH(QString, prompt);
    CZofrinApp app;
    QVERIFY(app.InitInstance({}));
    CMainFrame* frame = app.MainFrame();
    QVERIFY(QTest::qWaitForWindowExposed(frame));
    QWidget* button = frame->ToolBar()->widgetForAction(frame->Action(Id(command)));
    QVERIFY(button);
    // An earlier tooltip still on screen would make isVisible true whatever this button does.
    QToolTip::hideText();
    // A ToolTip help event is what Qt sends when the pointer rests on a widget; the button answers
    // it by showing its tooltip, if it has one.
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), button->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(button, &help);
    QCOMPARE(QToolTip::isVisible(), !tooltip.isEmpty());
    if (!tooltip.isEmpty()) QCOMPARE(QToolTip::text(), tooltip);
    QToolTip::hideText();
    // The status bar shows a button's prompt while it is pointed at.
    QCOMPARE(button->statusTip(), prompt);
  }

  // The recent files come from the settings file at start-up.
  void recentFilesReadAtStartUp() {
    // init removed only the file, so the folder may be missing and must exist before writing.
    QDir().mkpath(QFileInfo(SettingsFile()).absolutePath());
    // The recent list follows another section, so the section is found by its name rather than by
    // its place; File2 names a file that does not exist, which is still listed.
    WriteBytes(SettingsFile(), "[Other]\nkey=value\n\n[Recent File List]\nFile1=" +
                                   QFile::encodeName(m_list) + "\nFile2=/lists/old list.lse\n");
    CZofrinApp app;
    QVERIFY(app.InitInstance({}));
    QCOMPARE(app.MainFrame()->Controller()->RecentFiles().Paths(),
             QStringList({m_list, "/lists/old list.lse"}));
    // Two stored paths make the second recent entry visible and leave the third hidden.
    QVERIFY(app.MainFrame()->Action(kRecentFile2)->isVisible());
    QVERIFY(!app.MainFrame()->Action(kRecentFile3)->isVisible());
  }

 private:
  // The folder and both files in it are removed when the test object is destroyed.
  QTemporaryDir m_dir;
  QString m_list;
  QString m_damaged;
};

ZOFRIN_GUI_TEST_MAIN(MainFrameTest)
#include "frame_test.moc"
