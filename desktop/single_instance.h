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
// keeps the caller waiting. The platform data's "activation-token" and
// "desktop-startup-id" (strings; bytes from older senders are taken too) go
// to the activation handler first.
class ApplicationService : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

 public:
  ApplicationService(OpenRequestHandler handler, ActivationHandler activate,
                     QObject* parent = nullptr);

  // What `platformData` says about activation.
  static Activation ActivationFrom(const QVariantMap& platformData);
  // The platform data that passes `activation` on; empty fields are left out.
  static QVariantMap PlatformData(const Activation& activation);

 public slots:
  void Activate(const QVariantMap& platformData);
  // Local files (file: URIs) are opened in turn; other URIs are refused.
  void Open(const QStringList& uris, const QVariantMap& platformData);
  // The program offers no actions.
  void ActivateAction(const QString& name, const QVariantList& parameter,
                      const QVariantMap& platformData);

 private:
  void Activated(const QVariantMap& platformData);

  OpenRequestHandler m_handler;
  ActivationHandler m_activate;
};

class SingleInstance {
 public:
  using Outcome = InstanceOutcome;

  SingleInstance(const QString& id, QDBusConnection connection, OpenRequestHandler handler,
                 ActivationHandler activate = {});
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Owns the id, or hands `path` (relative to the current folder, or empty
  // for none) with `activation` to the program that does.
  Outcome Start(const QString& path, const Activation& activation = {});

  // "/org/example/Some_App" for "org.example.Some-App".
  static QString ObjectPath(const QString& id);

 private:
  bool HandOver(const QString& path, const Activation& activation);

  QString m_id;
  QDBusConnection m_connection;
  ApplicationService m_service;
  bool m_registered = false;
  bool m_owner = false;
};

}  // namespace zofrin
