// Open requests from outside the program: the first start owns the
// application id on a private session bus and later starts hand their
// request over; without a bus each start runs alone; a request waits while
// a modal dialog is open and then opens the list as File Open would.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDialog>
#include <QProcess>
#include <QTest>
#include <QThread>

#include "app/main_frame.h"
#include "app/open_requests.h"
#include "app/zofrin_app.h"
#include "app/zofrin_doc.h"
#include "desktop/application_id.h"
#include "desktop/single_instance.h"
#include "desktop/window_activation.h"
#include "framework/document_controller.h"
#include "framework/text_codec.h"
#include "gui_test_support.h"

using namespace zofrin;
using namespace zofrin::test;

namespace {

const QString kId = QString::fromLatin1(kApplicationId);
const QString kPath = SingleInstance::ObjectPath(kId);

}  // namespace

class OpenRequestTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(m_dir.isValid());
    m_first = m_dir.filePath("first.lse");
    m_second = m_dir.filePath("second.lse");
    WriteBytes(m_first, ListBytes({"ann@example.com"}));
    WriteBytes(m_second, ListBytes({"bob@example.com", "eve@example.com"}));
  }

  void init() { UseScriptedUi(); }

  void cleanup() {
    const auto shown = MessageBoxes::TakeShown();
    QVERIFY2(shown.empty(), shown.empty() ? "" : qPrintable(shown.front().text));
  }

  void cleanupTestCase() {
    if (m_bus.state() != QProcess::NotRunning) {
      m_bus.kill();
      m_bus.waitForFinished();
    }
  }

  void objectPath() {
    QCOMPARE(SingleInstance::ObjectPath(QStringLiteral("org.example.Some-App")),
             QStringLiteral("/org/example/Some_App"));
  }

  void noBusRunsAlone() {
    QStringList received;
    SingleInstance instance(kId, QDBusConnection(QStringLiteral("no bus")),
                            [&](const QString& path) { received << path; });
    QCOMPARE(instance.Start(m_first), SingleInstance::Outcome::kAlone);
    const QDBusConnection broken =
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), "broken");
    SingleInstance unreachable(kId, broken, [&](const QString& path) { received << path; });
    QCOMPARE(unreachable.Start(m_first), SingleInstance::Outcome::kAlone);
    QVERIFY(received.isEmpty());
  }

  // Two programs on one bus, each with its own connection: the first owns
  // the id, the second hands over its file (as a URI made absolute) or, with
  // none, asks for the window only. When the owner is gone, the next start
  // owns the id.
  void secondStartHandsOver() {
    const QString address = StartPrivateBus();
    if (address.isEmpty()) QSKIP("dbus-daemon is not available");
    QStringList first;
    QStringList activations;
    auto owner = std::make_unique<SingleInstance>(
        kId, QDBusConnection::connectToBus(address, "first"),
        [&](const QString& path) { first << path; },
        [&](const Activation& a) { activations << a.token + QLatin1Char('|') + a.startupId; });
    QCOMPARE(owner->Start(QString()), SingleInstance::Outcome::kOwner);

    QStringList second;
    // The call waits for the owner's answer, which needs this event loop:
    // the second program runs on a thread of its own.
    auto handOver = [&](const QString& path, const char* name, const Activation& activation) {
      SingleInstance::Outcome outcome{};
      QThread* thread = QThread::create([&] {
        SingleInstance later(kId, QDBusConnection::connectToBus(address, name),
                             [&](const QString& p) { second << p; });
        outcome = later.Start(path, activation);
        QDBusConnection::disconnectFromBus(name);
      });
      thread->start();
      for (int waited = 0; !thread->isFinished() && waited < 15000; waited += 10) {
        QTest::qWait(10);
      }
      thread->wait();
      delete thread;
      return outcome;
    };
    QDir::setCurrent(m_dir.path());
    QCOMPARE(handOver(QStringLiteral("second.lse"), "second", {"token-1", "launcher_TIME42"}),
             SingleInstance::Outcome::kHandedOver);
    QCOMPARE(handOver(QString(), "third", {"token-2", QString()}),
             SingleInstance::Outcome::kHandedOver);
    QCOMPARE(first, (QStringList{m_second, QString()}));
    QCOMPARE(activations, (QStringList{"token-1|launcher_TIME42", "token-2|"}));
    QVERIFY(second.isEmpty());

    // An older sender's startup id as bytes is taken too; the request
    // without platform data activates without either.
    QDBusConnection client = QDBusConnection::connectToBus(address, "client");
    QDBusMessage activate =
        QDBusMessage::createMethodCall(kId, kPath, "org.freedesktop.Application", "Activate");
    activate << QVariantMap{{"desktop-startup-id", QByteArray("old_TIME7")}};
    QDBusPendingCall activateReply = client.asyncCall(activate);
    QTRY_VERIFY(activateReply.isFinished());
    QVERIFY(!activateReply.isError());
    QCOMPARE(activations.last(), QStringLiteral("|old_TIME7"));

    // A URI that is no local file, and an action, are refused.
    QDBusMessage open =
        QDBusMessage::createMethodCall(kId, kPath, "org.freedesktop.Application", "Open");
    open << QStringList{"https://localhost/a.lse"} << QVariantMap{};
    QDBusPendingCall openReply = client.asyncCall(open);
    QTRY_VERIFY(openReply.isFinished());
    QVERIFY(openReply.isError());
    QDBusMessage action =
        QDBusMessage::createMethodCall(kId, kPath, "org.freedesktop.Application", "ActivateAction");
    action << QString("quit") << QVariantList{} << QVariantMap{};
    QDBusPendingCall actionReply = client.asyncCall(action);
    QTRY_VERIFY(actionReply.isFinished());
    QVERIFY(actionReply.isError());
    QCOMPARE(first.size(), 3);

    owner.reset();
    QDBusConnection::disconnectFromBus("first");
    SingleInstance next(kId, QDBusConnection::connectToBus(address, "next"), [](const QString&) {});
    QCOMPARE(next.Start(m_first), SingleInstance::Outcome::kOwner);
    QDBusConnection::disconnectFromBus("client");
  }

  // Only local files are opened: another host and a relative path are
  // refused like any other URI. Percent-escapes give the name's bytes, UTF-8
  // or not. Of many files, the first is opened.
  void openTakesLocalFilesOnly() {
    QStringList received;
    ApplicationService service([&](const QString& path) { received << path; }, {});
    service.Open({"file://otherhost/tmp/a.lse"}, {});
    service.Open({"file:rel.lse"}, {});
    service.Open({"http://example.com/a.lse"}, {});
    QVERIFY(received.isEmpty());
    service.Open({"file://localhost/tmp/a%20b.lse", "file:///tmp/other.lse"}, {});
    service.Open({"file:///tmp/bad%FF%FEname.lse"}, {});
    QCOMPARE(received.size(), 2);
    QCOMPARE(received[0], QStringLiteral("/tmp/a b.lse"));
    QCOMPARE(PathFromQString(received[1]), std::string("/tmp/bad\xff\xfename.lse"));
    QCOMPARE(FileUriFromPath(received[1]), QStringLiteral("file:///tmp/bad%FF%FEname.lse"));
  }

  // A thousand missing files in one request: one message, and the list
  // stays.
  void manyMissingFilesAreReportedOnce() {
    CZofrinApp app;
    QVERIFY(app.InitInstance({m_first}));
    QStringList uris;
    for (int i = 0; i < 1000; ++i) {
      uris << FileUriFromPath(m_dir.filePath(QStringLiteral("missing%1.lse").arg(i)));
    }
    ApplicationService service([&](const QString& path) { app.Requests()->Add(path); }, {});
    service.Open(uris, {});
    QTRY_COMPARE(app.Requests()->Pending(), 0);
    QTest::qWait(50);
    const auto shown = MessageBoxes::TakeShown();
    QCOMPARE(shown.size(), std::size_t(1));
    QCOMPARE(shown[0].text, m_dir.filePath("missing0.lse") + QStringLiteral(" was not found."));
    QCOMPARE(app.MainFrame()->windowTitle(), QStringLiteral("first.lse - Zofrin"));
  }

  // The hand-over sends both as strings (D-Bus "s"), as the desktop's
  // Application interface expects, and leaves out what is empty.
  void platformDataAreStrings() {
    const QVariantMap data = ApplicationService::PlatformData({"tok", "id_TIME5"});
    QCOMPARE(data.value("activation-token").typeId(), QMetaType::QString);
    QCOMPARE(data.value("desktop-startup-id").typeId(), QMetaType::QString);
    QCOMPARE(ApplicationService::PlatformData({QString(), "id"}).keys(),
             QStringList{"desktop-startup-id"});
    QCOMPARE(ApplicationService::ActivationFrom({{"activation-token", 5}}).token, QString());
  }

  void startupIdTime() {
    QCOMPARE(StartupIdTime("xdg-launch/host/zofrin-1-host-0_TIME1234567"), 1234567UL);
    QCOMPARE(StartupIdTime("a_TIME12_TIME34"), 34UL);
    QCOMPARE(StartupIdTime("no-time"), 0UL);
    QCOMPARE(StartupIdTime("bad_TIMEx1"), 0UL);
    QCOMPARE(StartupIdTime("big_TIME99999999999"), 0UL);
  }

  // Requests wait for start-up, and for a modal dialog to close.
  void requestsWaitForModalDialogs() {
    QStringList done;
    OpenRequests requests([&](const QString& path) { done << path; });
    requests.Add(m_first);
    QTest::qWait(50);
    QVERIFY(done.isEmpty());
    requests.Start();
    QTRY_COMPARE(done, QStringList{m_first});

    QDialog dialog;
    dialog.setModal(true);
    dialog.show();
    QTRY_VERIFY(QApplication::activeModalWidget() == &dialog);
    requests.Add(m_second);
    requests.Add(QString());
    QTest::qWait(600);
    QCOMPARE(done, QStringList{m_first});
    QCOMPARE(requests.Pending(), 2);
    dialog.close();
    QTRY_COMPARE(done, (QStringList{m_first, m_second, QString()}));
  }

  // A request reaching the program opens the list as File Open would: a
  // modified list asks to be saved first, and cancelling keeps it.
  void requestOpensTheList() {
    CZofrinApp app;
    QVERIFY(app.InitInstance({m_first}));
    CMainFrame* frame = app.MainFrame();
    app.Requests()->Add(m_second);
    QTRY_COMPARE(frame->windowTitle(), QStringLiteral("second.lse - Zofrin"));

    app.Document()->SetModifiedFlag(true);
    MessageBoxes::QueueAnswer(QMessageBox::Cancel);
    app.Requests()->Add(m_first);
    QTRY_COMPARE(app.Requests()->Pending(), 0);
    QTest::qWait(50);
    const auto shown = MessageBoxes::TakeShown();
    QCOMPARE(shown.size(), std::size_t(1));
    QCOMPARE(frame->windowTitle(), QStringLiteral("second.lse - Zofrin"));
    QVERIFY(app.Document()->IsModified());
    app.Document()->SetModifiedFlag(false);
  }

 private:
  // A session bus of the test's own; its address, or empty without one.
  QString StartPrivateBus() {
    m_bus.start(QStringLiteral("dbus-daemon"),
                {"--session", "--nofork", "--nopidfile", "--print-address=1"});
    if (!m_bus.waitForStarted(5000)) return {};
    while (!m_bus.canReadLine()) {
      if (!m_bus.waitForReadyRead(5000)) return {};
    }
    return QString::fromUtf8(m_bus.readLine()).trimmed();
  }

  QTemporaryDir m_dir;
  QString m_first;
  QString m_second;
  QProcess m_bus;
};

ZOFRIN_GUI_TEST_MAIN(OpenRequestTest)
#include "open_request_test.moc"
