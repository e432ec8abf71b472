// One running program per session, as the application sees it: the first
// start receives the open requests of later ones, which hand theirs over
// and end. The session bus stays inside the desktop library
// (desktop/single_instance.h).
#pragma once

#include <QString>
#include <functional>
#include <memory>

namespace zofrin {

// Receives a request: a list file to open, or an empty path to only bring
// the window forward.
using OpenRequestHandler = std::function<void(const QString& path)>;

// What a start passes on so that the running program may take the focus:
// the Wayland activation token and the X11 startup id its launcher gave it.
// Either may be empty.
struct Activation {
  QString token;
  QString startupId;
};

// Receives the activation of a request, before the request itself.
using ActivationHandler = std::function<void(const Activation& activation)>;

// XDG_ACTIVATION_TOKEN and DESKTOP_STARTUP_ID. Read them before the
// application object exists: the X11 plugin takes the startup id out of the
// environment when it connects.
Activation ActivationFromEnvironment();

enum class InstanceOutcome {
  kOwner,       // this program owns the id and receives the requests
  kHandedOver,  // another program took the request: end with status 0
  kAlone,       // no usable bus: run on its own
};

class SingleInstance;

// The program's own instance on the session bus, under the application id.
class SessionInstance {
 public:
  SessionInstance(OpenRequestHandler handler, ActivationHandler activate);
  ~SessionInstance();
  SessionInstance(const SessionInstance&) = delete;
  SessionInstance& operator=(const SessionInstance&) = delete;

  // Owns the id, or hands `path` (relative to the current folder, or empty
  // for none) with `activation` to the program that does.
  InstanceOutcome Start(const QString& path, const Activation& activation);

 private:
  std::unique_ptr<SingleInstance> m_instance;
};

}  // namespace zofrin
