// What the user sees fits the screen: count lines show their whole text at
// the largest count, a list pane shows where its caret is, the help window
// opens on the screen. Run at normal and at double scale.
#include <QAbstractButton>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <memory>

#include "address/sorted_list.h"
#include "app/help_window.h"
#include "app/main_frame.h"
#include "app/zofrin_doc.h"
#include "app/zofrin_view.h"
#include "dialogs/extract_dlg.h"
#include "dialogs/lists_dlg.h"
#include "framework/count_label.h"
#include "framework/list_pane.h"
#include "gui_test_support.h"

using namespace zofrin;
using namespace zofrin::test;

namespace {

// The largest count a list reaches.
const QString kLargest = QStringLiteral("100000000");

// The group box a widget stands in, or nullptr.
const QGroupBox* GroupOf(const QWidget* widget) {
  for (const QGroupBox* group : widget->parentWidget()->findChildren<QGroupBox*>()) {
    if (group->geometry().contains(widget->geometry().topLeft())) return group;
  }
  return nullptr;
}

// The pixels of one row of a pane as drawn now.
QImage Row(CListPane* pane, std::size_t index) {
  return pane->viewport()->grab(pane->RowRect(index)).toImage();
}

}  // namespace

class LayoutTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { UseScriptedUi(); }

  void countLinesShowTheWholeCount_data() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("main view") << "view"
                               << "countLine"
                               << "Number of addresses: ";
    QTest::newRow("files to process") << "extract"
                                      << "fileCount"
                                      << "Number of files: ";
    QTest::newRow("extracted addresses") << "extract"
                                         << "addressCount"
                                         << "Number of addresses: ";
    QTest::newRow("List 1") << "lists"
                            << "count1"
                            << "Number of addresses: ";
    QTest::newRow("List 2") << "lists"
                            << "count2"
                            << "Number of addresses: ";
    QTest::newRow("List 3") << "lists"
                            << "count3"
                            << "Number of addresses: ";
  }

  // The text is drawn whole inside the label's rectangle, the label keeps
  // its place in its group and covers no other control, and a short count
  // is drawn in the form's own font again.
  void countLinesShowTheWholeCount() {
    QFETCH(QString, form);
    QFETCH(QString, label);
    QFETCH(QString, prefix);
    CZofrinDoc document;
    std::unique_ptr<QWidget> window;
    if (form == "view") {
      window = std::make_unique<CMainFrame>(&document);
    } else if (form == "extract") {
      window = std::make_unique<CExtractDlg>(nullptr);
    } else {
      window = std::make_unique<CListsDlg>(nullptr);
    }
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    auto* count = window->findChild<CountLabel*>(label);
    QVERIFY(count);
    const QRect place = count->geometry();
    const QFont formFont = count->parentWidget()->font();

    const QString text = prefix + kLargest;
    count->SetText(text);
    QCOMPARE(count->text(), text);
    QCOMPARE(count->geometry(), place);
    QVERIFY2(count->fontMetrics().horizontalAdvance(text) <= count->contentsRect().width(),
             qPrintable(QStringLiteral("%1 px of text in %2 px")
                            .arg(count->fontMetrics().horizontalAdvance(text))
                            .arg(count->contentsRect().width())));
    // Still readable, not shrunk to nothing.
    QVERIFY(count->font().pointSizeF() >= formFont.pointSizeF() * 0.75);
    if (const QGroupBox* group = GroupOf(count)) {
      QVERIFY(group->geometry().contains(place));
    }
    for (QWidget* other :
         count->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (qobject_cast<QAbstractButton*>(other) || qobject_cast<CListPane*>(other)) {
        QVERIFY2(!other->geometry().intersects(place), qPrintable(other->objectName()));
      }
    }

    count->SetText(prefix + QLatin1Char('0'));
    QCOMPARE(count->font(), formFont);
  }

  // After a click and Ctrl+Down the caret stands on an item that is not
  // selected; the focus rectangle alone shows it, while the pane has the
  // focus.
  void focusRectangleShowsTheCaret() {
    SortedAddressList list;
    for (const char* address : {"ann@example.com", "bob@example.com", "carl@example.net"}) {
      list.Insert(address);
    }
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* pane = new CListPane(&list, &window);
    auto* other = new QLabel(QStringLiteral("elsewhere"), &window);
    other->setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(pane);
    layout->addWidget(other);
    window.resize(300, 200);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    QTest::mouseClick(pane->viewport(), Qt::LeftButton, {}, pane->RowRect(0).center());
    QVERIFY(pane->hasFocus());
    QTest::keyClick(pane, Qt::Key_Down, Qt::ControlModifier);
    QCOMPARE(pane->Caret(), std::size_t{1});
    QVERIFY(!list.IsSelected(1));
    const QImage focused = Row(pane, 1);
    const QImage untouched = Row(pane, 2);

    other->setFocus(Qt::MouseFocusReason);
    QVERIFY(!pane->hasFocus());
    QVERIFY2(Row(pane, 1) != focused, "the caret's row looks the same with and without focus");
    // Only the caret's row wears it.
    QCOMPARE(Row(pane, 2), untouched);

    // Ctrl+Space acts on the item the rectangle shows.
    pane->setFocus(Qt::MouseFocusReason);
    QCOMPARE(Row(pane, 1), focused);
    QTest::keyClick(pane, Qt::Key_Space, Qt::ControlModifier);
    QVERIFY(list.IsSelected(1));
  }

  void helpWindowPlace_data() {
    QTest::addColumn<QRect>("owner");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QRect>("expected");
    const QMargins none;
    const QMargins framed(2, 24, 2, 2);
    QTest::newRow("wide screen: right of the window")
        << QRect(75, 50, 540, 380) << QRect(0, 0, 1920, 1080) << none << QRect(615, 50, 720, 640);
    QTest::newRow("framed, on the right")
        << QRect(75, 50, 540, 380) << QRect(0, 0, 1920, 1080) << framed << QRect(615, 50, 724, 666);
    QTest::newRow("1280x900: narrower, beside the window")
        << QRect(75, 50, 540, 380) << QRect(0, 0, 1280, 900) << framed << QRect(615, 50, 665, 666);
    QTest::newRow("window at the right: on its left")
        << QRect(1300, 100, 540, 380) << QRect(0, 0, 1920, 1080) << none
        << QRect(580, 100, 720, 640);
    QTest::newRow("low window: moved up to the bottom edge")
        << QRect(75, 600, 540, 380) << QRect(0, 0, 1920, 1080) << framed
        << QRect(615, 414, 724, 666);
    QTest::newRow("small screen: over the window, screen high")
        << QRect(75, 50, 540, 380) << QRect(0, 0, 800, 600) << framed << QRect(76, 0, 724, 600);
    QTest::newRow("panel on the left and at the top")
        << QRect(75, 50, 540, 380) << QRect(48, 32, 1232, 868) << none << QRect(615, 50, 665, 640);
    QTest::newRow("second screen") << QRect(2000, 50, 540, 380) << QRect(1920, 0, 1280, 1024)
                                   << none << QRect(2540, 50, 660, 640);
  }

  void helpWindowPlace() {
    QFETCH(QRect, owner);
    QFETCH(QRect, available);
    QFETCH(QMargins, frame);
    QFETCH(QRect, expected);
    const QRect place = HelpWindowFrame(owner, available, frame);
    QCOMPARE(place, expected);
    QVERIFY(available.contains(place));
  }

  // The window itself, opened from the main window on this screen.
  void helpWindowOpensOnTheScreen() {
    CZofrinDoc document;
    CMainFrame frame(&document);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    frame.ShowHelp();
    auto* help = frame.findChild<HelpWindow*>(QStringLiteral("helpWindow"));
    QVERIFY(help);
    QVERIFY(QTest::qWaitForWindowExposed(help));
    const QRect available = frame.screen()->availableGeometry();
    QVERIFY2(available.contains(help->frameGeometry()),
             qPrintable(QStringLiteral("%1,%2 %3x%4 on %5x%6")
                            .arg(help->frameGeometry().x())
                            .arg(help->frameGeometry().y())
                            .arg(help->frameGeometry().width())
                            .arg(help->frameGeometry().height())
                            .arg(available.width())
                            .arg(available.height())));
    QVERIFY(help->frameGeometry().width() <= frame.screen()->geometry().width());
    QVERIFY(help->frameGeometry().height() <= frame.screen()->geometry().height());

    // The pictures are drawn from the variant made for the screen's scale.
    auto* browser = help->findChild<QTextBrowser*>(QStringLiteral("helpBrowser"));
    QVERIFY(browser);
    browser->grab();
    const bool doubled = help->devicePixelRatio() >= 2;
    const QString used =
        doubled ? "qrc:/resources/help/main-window@2x.png" : "qrc:/resources/help/main-window.png";
    const QVariant picture = browser->document()->resource(QTextDocument::ImageResource, used);
    QVERIFY2(picture.isValid(), qPrintable(used));
  }
};

ZOFRIN_GUI_TEST_MAIN(LayoutTest)
#include "layout_test.moc"
