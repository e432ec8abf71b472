// The list pane's own keyboard and pointer handling and drawing: type-ahead,
// the right press before a context menu, and a caret that can be seen on
// any row.
#include "framework/list_pane.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <cmath>

#include "framework/contrast.h"
#include "gui_test_support.h"

using namespace zofrin;
using namespace zofrin::test;

class ListPaneTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    m_list = std::make_unique<SortedAddressList>();
    for (const char* text :
         {"ann@x.org", "Anna@x.org", "annabel@x.org", "bob@x.org", "Bert@x.org", "carl@x.org"}) {
      m_list->Insert(text);
    }
    m_window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(m_window.get());
    m_pane = new CListPane(m_list.get(), m_window.get());
    m_other = new QLineEdit(m_window.get());
    layout->addWidget(m_pane);
    layout->addWidget(m_other);
    m_window->resize(300, 240);
    m_window->show();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    m_pane->setFocus();
    QApplication::setKeyboardInputInterval(60000);
  }

  void cleanup() {
    m_window.reset();
    m_list.reset();
  }

  void typeAhead_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<int>>("carets");  // after each letter
    // The first letter goes to the first item with it from the top while
    // nothing is selected; more letters narrow the prefix, keeping the
    // caret's item while it still fits; letter case does not count.
    QTest::newRow("prefix grows") << "ANNAB" << QList<int>{0, 0, 0, 1, 2};
    QTest::newRow("other letter") << "b" << QList<int>{3};
    // The same letter again steps through the items that begin with it,
    // and wraps around.
    QTest::newRow("same letter steps") << "bbb" << QList<int>{3, 4, 3};
    // A prefix nothing begins with leaves the caret where it is.
    QTest::newRow("no match") << "bx" << QList<int>{3, 3};
  }

  void typeAhead() {
    QFETCH(QString, typed);
    QFETCH(QList<int>, carets);
    for (int i = 0; i < typed.size(); ++i) {
      QTest::keyClicks(m_pane, typed.mid(i, 1));
      QCOMPARE(int(m_pane->Caret()), carets[i]);
      // Selected alone, as a click would.
      QCOMPARE(SelectedIndexes(*m_list), QList<int>{carets[i]});
    }
  }

  // After the keyboard input interval the prefix starts afresh, from after
  // the caret.
  void typeAheadStartsAfresh() {
    QTest::keyClicks(m_pane, QStringLiteral("an"));
    QCOMPARE(m_pane->Caret(), std::size_t{0});
    QApplication::setKeyboardInputInterval(1);
    QTest::qWait(20);
    QTest::keyClicks(m_pane, QStringLiteral("a"));
    QCOMPARE(m_pane->Caret(), std::size_t{1});
    QTest::qWait(20);
    QTest::keyClicks(m_pane, QStringLiteral("c"));
    QCOMPARE(m_pane->Caret(), std::size_t{5});
    // Keys with Ctrl are no typing.
    QTest::keyClick(m_pane, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(m_pane->Caret(), std::size_t{5});
  }

  // A right press selects an item that is not selected alone and moves the
  // caret there; on a selected item the selection stays.
  void rightPressSelects() {
    m_list->SetSel(true, 1);
    m_list->SetSel(true, 2);
    QTest::mousePress(m_pane->viewport(), Qt::RightButton, {}, m_pane->RowRect(2).center());
    QTest::mouseRelease(m_pane->viewport(), Qt::RightButton, {}, m_pane->RowRect(2).center());
    QCOMPARE(SelectedIndexes(*m_list), QList<int>({1, 2}));
    QTest::mousePress(m_pane->viewport(), Qt::RightButton, {}, m_pane->RowRect(4).center());
    QTest::mouseRelease(m_pane->viewport(), Qt::RightButton, {}, m_pane->RowRect(4).center());
    QCOMPARE(SelectedIndexes(*m_list), QList<int>{4});
    QCOMPARE(m_pane->Caret(), std::size_t{4});
    // Below the last item nothing changes.
    const QPoint below(10, m_pane->viewport()->height() - 2);
    QTest::mousePress(m_pane->viewport(), Qt::RightButton, {}, below);
    QCOMPARE(SelectedIndexes(*m_list), QList<int>{4});
  }

  // The caret's frame stands out at least 3:1 from its row, selected or not
  // (this test also runs at double scale).
  void caretStandsOut() {
    m_list->SetSel(true, 1);
    for (std::size_t caret : {std::size_t{0}, std::size_t{1}}) {
      QTest::keyClick(m_pane, caret == 0 ? Qt::Key_Home : Qt::Key_Down, Qt::ControlModifier);
      QCOMPARE(m_pane->Caret(), caret);
      const QImage image = m_pane->viewport()->grab().toImage();
      const qreal scale = image.devicePixelRatio();
      const QRect row = m_pane->RowRect(caret);
      const QColor frame = image.pixelColor(int(row.left() * scale), int(row.center().y() * scale));
      const QColor inside =
          image.pixelColor(int((row.right() - 3) * scale), int(row.center().y() * scale));
      QVERIFY2(Contrast(frame, inside) >= 3.0,
               qPrintable(
                   QStringLiteral("row %1: %2 on %3").arg(caret).arg(frame.name(), inside.name())));
      // The frame is as wide as one pixel at this scale, not a hairline.
      QCOMPARE(image.pixelColor(int(row.left() * scale + scale - 1), int(row.center().y() * scale)),
               frame);
    }
  }

 private:
  std::unique_ptr<SortedAddressList> m_list;
  std::unique_ptr<QWidget> m_window;
  CListPane* m_pane = nullptr;
  QLineEdit* m_other = nullptr;
};

ZOFRIN_GUI_TEST_MAIN(ListPaneTest)
#include "list_pane_test.moc"
