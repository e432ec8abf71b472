#include "desktop/single_instance.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFileInfo>
#include <QUrl>

#include "desktop/application_id.h"

namespace zofrin {
namespace {

constexpr char kInterface[] = "org.freedesktop.Application";
// A running program answers at once; a hung one must not keep the new start
// waiting long before it runs on its own.
constexpr int kCallTimeoutMs = 10000;

}  // namespace

ApplicationService::ApplicationService(OpenRequestHandler handler, QObject* parent)
    : QObject(parent), m_handler(std::move(handler)) {}

void ApplicationService::Activate(const QVariantMap&) { m_handler(QString()); }

void ApplicationService::Open(const QStringList& uris, const QVariantMap&) {
  QStringList paths;
  for (const QString& uri : uris) {
    const QUrl url(uri);
    if (!url.isLocalFile()) {
      if (calledFromDBus()) {
        sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("Not a local file: ") + uri);
      }
      return;
    }
    paths << url.toLocalFile();
  }
  if (paths.isEmpty()) m_handler(QString());
  for (const QString& path : paths) m_handler(path);
}

void ApplicationService::ActivateAction(const QString& name, const QVariantList&,
                                        const QVariantMap&) {
  if (calledFromDBus()) {
    sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("No such action: ") + name);
  }
}

SingleInstance::SingleInstance(const QString& id, QDBusConnection connection,
                               OpenRequestHandler handler)
    : m_id(id), m_connection(std::move(connection)), m_service(std::move(handler)) {}

SingleInstance::~SingleInstance() {
  if (m_owner) m_connection.unregisterService(m_id);
  if (m_registered) m_connection.unregisterObject(ObjectPath(m_id));
}

QString SingleInstance::ObjectPath(const QString& id) {
  QString path = id;
  path.replace(QLatin1Char('.'), QLatin1Char('/'));
  path.replace(QLatin1Char('-'), QLatin1Char('_'));
  return QLatin1Char('/') + path;
}

SingleInstance::Outcome SingleInstance::Start(const QString& path) {
  if (!m_connection.isConnected() || !m_connection.interface()) return Outcome::kAlone;
  // The object is in place before the name is taken, so that no request
  // finds the name without it.
  m_registered = m_connection.registerObject(ObjectPath(m_id), QString::fromLatin1(kInterface),
                                             &m_service, QDBusConnection::ExportAllSlots);
  if (!m_registered) return Outcome::kAlone;
  // Two starts at the same moment: the bus gives the name to one of them,
  // and the other one hands its request over.
  const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
      m_connection.interface()->registerService(m_id, QDBusConnectionInterface::DontQueueService,
                                                QDBusConnectionInterface::DontAllowReplacement);
  if (!reply.isValid()) return Outcome::kAlone;
  if (reply.value() == QDBusConnectionInterface::ServiceRegistered) {
    m_owner = true;
    return Outcome::kOwner;
  }
  return HandOver(path) ? Outcome::kHandedOver : Outcome::kAlone;
}

bool SingleInstance::HandOver(const QString& path) {
  QVariantMap platformData;
  const QByteArray startupId = qgetenv("DESKTOP_STARTUP_ID");
  if (!startupId.isEmpty()) platformData.insert(QStringLiteral("desktop-startup-id"), startupId);
  QDBusMessage call;
  if (path.isEmpty()) {
    call = QDBusMessage::createMethodCall(m_id, ObjectPath(m_id), QString::fromLatin1(kInterface),
                                          QStringLiteral("Activate"));
    call << platformData;
  } else {
    call = QDBusMessage::createMethodCall(m_id, ObjectPath(m_id), QString::fromLatin1(kInterface),
                                          QStringLiteral("Open"));
    const QString uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString();
    call << QStringList{uri} << platformData;
  }
  const QDBusMessage answer = m_connection.call(call, QDBus::Block, kCallTimeoutMs);
  return answer.type() == QDBusMessage::ReplyMessage;
}

SessionInstance::SessionInstance(OpenRequestHandler handler)
    : m_instance(std::make_unique<SingleInstance>(QString::fromLatin1(kApplicationId),
                                                  QDBusConnection::sessionBus(),
                                                  std::move(handler))) {}

SessionInstance::~SessionInstance() = default;

InstanceOutcome SessionInstance::Start(const QString& path) { return m_instance->Start(path); }

}  // namespace zofrin
