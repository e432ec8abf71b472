// Shared set-up of the GUI tests: an isolated home for settings and desktop
// files, scripted message boxes and file dialogs, and small helpers for
// list files and list contents.
#pragma once

#include <unistd.h>

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "address/address_set.h"
#include "address/list_file.h"
#include "address/list_ops.h"
#include "address/sorted_list.h"
#include "app/zofrin_doc.h"
#include "app/zofrin_view.h"
#include "framework/address_list_model.h"
#include "framework/file_dialogs.h"
#include "framework/message_box.h"
#include "tests/support/as_nobody.h"

namespace zofrin::test {

// Settings and desktop files go to a temporary folder removed at exit, so a
// test run never touches the real home; the offscreen platform is the
// default when nothing else is asked for.
inline void IsolateEnvironment() {
  static QTemporaryDir home;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/config")));
  qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + QStringLiteral("/data")));
  // Nor an installed guide that would send Help to the desktop's viewer.
  qputenv("XDG_DATA_DIRS", QFile::encodeName(home.path() + QStringLiteral("/share")));
  qputenv("ZOFRIN_NO_REGISTER", "1");
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

inline QString SettingsFile() {
  return qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/zofrin/zofrin.ini");
}

// Arguments that come before Qt Test's own when the test program runs
// again for one case (the reliability program's first names its class).
inline QStringList& TestProgramPrefix() {
  static QStringList prefix;
  return prefix;
}

// As root, runs the current test function with its current data row once
// more as nobody (see as_nobody.h): that run must pass, not skip; answers
// true, and the caller returns. Otherwise answers false and the case goes
// on here.
inline bool RanAsNobody() {
  if (!RunningAsRoot()) return false;
  std::vector<std::string> argv = {SelfPath()};
  for (const QString& arg : TestProgramPrefix()) argv.push_back(arg.toStdString());
  std::string name = QTest::currentTestFunction();
  if (QTest::currentDataTag()) name += std::string(":") + QTest::currentDataTag();
  argv.push_back(name);
  const ProcessResult run = RunProcess(AsNobody(argv));
  if (run.exit == 126 || run.exit == 127) {
    // The build lies where nobody may not go: nothing can be proved here.
    [] { QSKIP("the test program cannot run as another user here"); }();
    return true;
  }
  std::string ran = QTest::currentTestFunction();
  if (QTest::currentDataTag()) ran += std::string("(") + QTest::currentDataTag() + ")";
  const bool passed = run.exit == 0 && run.out.find("PASS   : ") != std::string::npos &&
                      run.out.find(ran) != std::string::npos &&
                      run.out.find(" 0 failed, 0 skipped") != std::string::npos;
  if (!passed) QTest::qFail(("as nobody: " + run.out + run.err).c_str(), __FILE__, __LINE__);
  return true;
}

// No box or dialog is shown: each is recorded and answered from a queue.
inline void UseScriptedUi() {
  MessageBoxes::SetScripted(true);
  FileDialogs::SetScripted(true);
}

inline AddressSet MakeSet(const QStringList& addresses) {
  AddressSet set;
  for (const QString& address : addresses) set.Store(address.toStdString());
  return set;
}

// The main list and its set hold `addresses`, put there the way every
// command changes them, in this order: nothing selected and the document
// unmodified, as after opening a list of them.
inline ListPane MakePane(const QStringList& addresses) {
  std::vector<std::string> texts;
  for (const QString& address : addresses) texts.push_back(address.toStdString());
  const std::vector<std::string_view> views(texts.begin(), texts.end());
  ListPane pane;
  MergeAddresses(pane.list, pane.set, views);
  return pane;
}

inline void ShowAddresses(CZofrinView* view, const QStringList& addresses) {
  view->Model().Replace(MakePane(addresses));
  view->GetDocument()->SetModifiedFlag(false);
}

inline QByteArray ListBytes(const QStringList& addresses) {
  const std::string bytes = WriteListBytes(MakeSet(addresses));
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

inline QByteArray SetBytes(const AddressSet& set) {
  const std::string bytes = WriteListBytes(set);
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

inline void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
  QCOMPARE(file.write(bytes), bytes.size());
}

inline QByteArray ReadBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QByteArray("<cannot read>");
  return file.readAll();
}

// The texts of a list, top to bottom.
inline QStringList Texts(const SortedAddressList& list) {
  QStringList texts;
  for (std::size_t i = 0; i < list.Count(); ++i) {
    const std::string_view text = list.Text(i);
    texts << QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
  }
  return texts;
}

// The keys of a set, sorted, so that they compare with a list's texts.
inline QStringList SortedKeys(const AddressSet& set) {
  QStringList keys;
  set.ForEach([&](std::string_view key, std::string_view) {
    keys << QString::fromLatin1(key.data(), static_cast<qsizetype>(key.size()));
  });
  std::sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) {
    return CompareDisplay(a.toStdString(), b.toStdString()) < 0;
  });
  return keys;
}

inline QList<int> SelectedIndexes(const SortedAddressList& list) {
  QList<int> selected;
  for (std::size_t index : list.SelectedIndexes()) selected << static_cast<int>(index);
  return selected;
}

// The entries of a folder, to show that nothing was left behind in it.
inline QStringList FolderEntries(const QString& folder) {
  return QDir(folder).entryList(
      QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace zofrin::test

// A test program's main(): the environment is isolated before the
// application object exists.
#define ZOFRIN_GUI_TEST_MAIN(TestClass)     \
  int main(int argc, char** argv) {         \
    zofrin::test::IsolateEnvironment();     \
    QApplication application(argc, argv);   \
    TestClass test;                         \
    return QTest::qExec(&test, argc, argv); \
  }
