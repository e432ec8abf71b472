// One running program per session: the first start owns the application id
// on the session bus and answers the desktop's org.freedesktop.Application
// requests (Activate, Open, ActivateAction) at the id's object path. A later
// start finds the name taken, hands its request (the list file, or none) to
// the owner and ends. Without a session bus, or when the bus fails, each
// start runs on its own.
#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include "desktop/session_instance.h"

namespace zofrin {

// The object exported on the bus. Each call is answered at once; the handler
// is expected to carry the request out later, so that a save prompt never
// keeps the caller waiting.
class ApplicationService : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

 public:
  explicit ApplicationService(OpenRequestHandler handler, QObject* parent = nullptr);

 public slots:
  void Activate(const QVariantMap& platformData);
  // Local files (file: URIs) are opened in turn; other URIs are refused.
  void Open(const QStringList& uris, const QVariantMap& platformData);
  // The program offers no actions.
  void ActivateAction(const QString& name, const QVariantList& parameter,
                      const QVariantMap& platformData);

 private:
  OpenRequestHandler m_handler;
};

class SingleInstance {
 public:
  using Outcome = InstanceOutcome;

  SingleInstance(const QString& id, QDBusConnection connection, OpenRequestHandler handler);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Owns the id, or hands `path` (relative to the current folder, or empty
  // for none) to the program that does.
  Outcome Start(const QString& path);

  // "/org/example/Some_App" for "org.example.Some-App".
  static QString ObjectPath(const QString& id);

 private:
  bool HandOver(const QString& path);

  QString m_id;
  QDBusConnection m_connection;
  ApplicationService m_service;
  bool m_registered = false;
  bool m_owner = false;
};

}  // namespace zofrin
