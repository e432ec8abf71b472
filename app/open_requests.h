// Requests from outside the program (another start, the desktop) wait here
// until the program can carry them out: after start-up, and while no modal
// dialog is open and no long work runs, so that a list is never replaced
// under a dialog or a job working on it. They are carried out one at a time, in the order they
// came.
#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>

namespace zofrin {

class OpenRequests : public QObject {
  Q_OBJECT

 public:
  // `handler` carries out one request: a path to open, or an empty path.
  explicit OpenRequests(std::function<void(const QString& path)> handler,
                        QObject* parent = nullptr);

  void Add(const QString& path);
  // Requests are held until this is called.
  void Start();
  int Pending() const { return static_cast<int>(m_pending.size()); }

 private:
  void Run();

  std::function<void(const QString&)> m_handler;
  QStringList m_pending;
  QTimer m_timer;
  bool m_started = false;
  bool m_running = false;
};

}  // namespace zofrin
