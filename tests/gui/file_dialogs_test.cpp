// The program's own open and save dialogs, shown for real: "All Files (*.*)"
// keeps its text but lists every file, names without a dot included.
#include "framework/file_dialogs.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTimer>

#include "gui_test_support.h"

using namespace zofrin;
using namespace zofrin::test;

namespace {

// Runs `look` on the dialog once it is shown, then cancels it.
void WhileShown(const std::function<void(QFileDialog*)>& look) {
  QTimer::singleShot(0, [look] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    look(dialog);
    dialog->reject();
  });
}

QStringList ModelFilters(QFileDialog* dialog) {
  auto* model = dialog->findChild<QFileSystemModel*>();
  return model ? model->nameFilters() : QStringList{"<no model>"};
}

}  // namespace

class FileDialogsTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { FileDialogs::SetScripted(false); }

  void allFilesMeansEveryFile_data() {
    QTest::addColumn<bool>("save");
    QTest::newRow("open") << false;
    QTest::newRow("save as") << true;
  }

  void allFilesMeansEveryFile() {
    QFETCH(bool, save);
    const QStringList filters{"Zofrin Files (*.lse)", "All Files (*.*)"};
    QStringList first, chosen, texts;
    WhileShown([&](QFileDialog* dialog) {
      first = ModelFilters(dialog);
      auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
      if (!types) return;
      for (int i = 0; i < types->count(); ++i) texts << types->itemText(i);
      types->setCurrentIndex(1);
      // What a combo box sends when the user picks an entry.
      emit types->activated(1);
      emit types->textActivated(types->itemText(1));
      chosen = ModelFilters(dialog);
    });
    if (save) {
      FileDialogs::SaveFile(nullptr, "Save As", "a.lse", filters, "lse");
    } else {
      FileDialogs::OpenFile(nullptr, "Open", filters);
    }
    QCOMPARE(texts, filters);
    QCOMPARE(first, QStringList{"*.lse"});
    QCOMPARE(chosen, QStringList{"*"});
  }

  // Given first, it lists every file from the start; other patterns stay.
  void allFilesFirst() {
    QStringList first;
    WhileShown([&](QFileDialog* dialog) { first = ModelFilters(dialog); });
    FileDialogs::OpenFile(nullptr, "Open", QStringList{"All Files (*.*)", "Text (*.txt *.TXT)"});
    QCOMPARE(first, QStringList{"*"});
  }
};

ZOFRIN_GUI_TEST_MAIN(FileDialogsTest)
#include "file_dialogs_test.moc"
