/*
 * Keeps one running program per session on D-Bus. SessionInstance builds a SingleInstance on the
 * session bus under kApplicationId. Its Start exports an ApplicationService object at the id's
 * object path, then tries to take the bus name without queuing. The owner keeps both until
 * destruction. A start that finds the name taken sends Activate or Open, with its activation as
 * platform data, and waits for a reply. On the receiving side the service calls the activation
 * handler first and then the open handler.
 */
#include "desktop/single_instance.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFileInfo>
#include <QUrl>

#include "desktop/application_id.h"
#include "framework/text_codec.h"

namespace zofrin {
namespace {

constexpr char kInterface[] = "org.freedesktop.Application";
// A running program answers at once; a hung one must not keep the new start
// waiting long before it runs on its own.
constexpr int kCallTimeoutMs = 10000;

// Shared by PlatformData on the sending side and ActivationFrom on the receiving side, so both
// read the same keys.
constexpr char kActivationToken[] = "activation-token";
constexpr char kStartupId[] = "desktop-startup-id";

// A missing key or any other value type gives an empty string, the same as an empty field.
QString PlatformText(const QVariantMap& platformData, const char* key) {
  const QVariant value = platformData.value(QString::fromLatin1(key));
  if (value.typeId() == QMetaType::QByteArray) return QString::fromUtf8(value.toByteArray());
  return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

}  // namespace

Activation ActivationFromEnvironment() {
  return {qEnvironmentVariable("XDG_ACTIVATION_TOKEN"), qEnvironmentVariable("DESKTOP_STARTUP_ID")};
}

ApplicationService::ApplicationService(OpenRequestHandler handler, ActivationHandler activate,
                                       QObject* parent)
    : QObject(parent), m_handler(std::move(handler)), m_activate(std::move(activate)) {}

// A missing key comes back as an empty field, so a PlatformData map round-trips to the same
// Activation.
Activation ApplicationService::ActivationFrom(const QVariantMap& platformData) {
  return {PlatformText(platformData, kActivationToken), PlatformText(platformData, kStartupId)};
}

// With token "abc" and an empty startup id, the map holds only "activation-token".
QVariantMap ApplicationService::PlatformData(const Activation& activation) {
  QVariantMap data;
  if (!activation.token.isEmpty()) {
    data.insert(QString::fromLatin1(kActivationToken), activation.token);
  }
  if (!activation.startupId.isEmpty()) {
    data.insert(QString::fromLatin1(kStartupId), activation.startupId);
  }
  return data;
}

void ApplicationService::Activated(const QVariantMap& platformData) {
  if (m_activate) m_activate(ActivationFrom(platformData));
}

// An empty path tells the open handler only to bring the window forward.
void ApplicationService::Activate(const QVariantMap& platformData) {
  Activated(platformData);
  m_handler(QString());
}

void ApplicationService::Open(const QStringList& uris, const QVariantMap& platformData) {
  QStringList paths;
  for (const QString& uri : uris) {
    const QString path = PathFromFileUri(uri);
    if (path.isEmpty()) {
      if (calledFromDBus()) {
        sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("Not a local file: ") + uri);
      }
      return;
    }
    paths << path;
  }
  Activated(platformData);
  // One list is open at a time: the first file is opened as File Open would
  // open it, and a failure is told once, however many files came.
  m_handler(paths.isEmpty() ? QString() : paths.first());
}

// Every action name is refused. A direct call does nothing.
void ApplicationService::ActivateAction(const QString& name, const QVariantList&,
                                        const QVariantMap&) {
  if (calledFromDBus()) {
    sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("No such action: ") + name);
  }
}

SingleInstance::SingleInstance(const QString& id, QDBusConnection connection,
                               OpenRequestHandler handler, ActivationHandler activate)
    : m_id(id),
      m_connection(std::move(connection)),
      m_service(std::move(handler), std::move(activate)) {}

// The name goes back before the object, the reverse of Start, so no caller finds the name without
// the object behind it.
SingleInstance::~SingleInstance() {
  if (m_owner) m_connection.unregisterService(m_id);
  if (m_registered) m_connection.unregisterObject(ObjectPath(m_id));
}

// Object path elements allow only letters, digits and underscores. Dots therefore become
// separators and hyphens become underscores; other characters pass unchanged.
QString SingleInstance::ObjectPath(const QString& id) {
  QString path = id;
  path.replace(QLatin1Char('.'), QLatin1Char('/'));
  path.replace(QLatin1Char('-'), QLatin1Char('_'));
  return QLatin1Char('/') + path;
}

SingleInstance::Outcome SingleInstance::Start(const QString& path, const Activation& activation) {
  // Without a bus daemon interface, the name cannot be requested at all.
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
  // A failed request still leaves the object registered, and the destructor unregisters it.
  if (!reply.isValid()) return Outcome::kAlone;
  if (reply.value() == QDBusConnectionInterface::ServiceRegistered) {
    m_owner = true;
    return Outcome::kOwner;
  }
  // The name is taken, and DontQueueService means this start will never receive it. If the
  // hand-over fails, this start runs alone without owning the name.
  return HandOver(path, activation) ? Outcome::kHandedOver : Outcome::kAlone;
}

bool SingleInstance::HandOver(const QString& path, const Activation& activation) {
  const QVariantMap platformData = ApplicationService::PlatformData(activation);
  QDBusMessage call;
  if (path.isEmpty()) {
    call = QDBusMessage::createMethodCall(m_id, ObjectPath(m_id), QString::fromLatin1(kInterface),
                                          QStringLiteral("Activate"));
    call << platformData;
  } else {
    call = QDBusMessage::createMethodCall(m_id, ObjectPath(m_id), QString::fromLatin1(kInterface),
                                          QStringLiteral("Open"));
    // The path is made absolute here, because the owner's current folder can differ.
    const QString uri = FileUriFromPath(QFileInfo(path).absoluteFilePath());
    call << QStringList{uri} << platformData;
  }
  // The call blocks for at most kCallTimeoutMs. An error reply, such as a refused URI, or a
  // timeout counts as failure.
  const QDBusMessage answer = m_connection.call(call, QDBus::Block, kCallTimeoutMs);
  return answer.type() == QDBusMessage::ReplyMessage;
}

SessionInstance::SessionInstance(OpenRequestHandler handler, ActivationHandler activate)
    : m_instance(std::make_unique<SingleInstance>(QString::fromLatin1(kApplicationId),
                                                  QDBusConnection::sessionBus(), std::move(handler),
                                                  std::move(activate))) {}

SessionInstance::~SessionInstance() = default;

InstanceOutcome SessionInstance::Start(const QString& path, const Activation& activation) {
  return m_instance->Start(path, activation);
}

}  // namespace zofrin
