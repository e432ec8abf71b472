#include "app/open_requests.h"

#include <QApplication>

#include "framework/job_runner.h"

namespace zofrin {
namespace {

// How often a request held back by a modal dialog looks again.
constexpr int kRetryMs = 250;

}  // namespace

OpenRequests::OpenRequests(std::function<void(const QString& path)> handler, QObject* parent)
    : QObject(parent), m_handler(std::move(handler)) {
  m_timer.setSingleShot(true);
  connect(&m_timer, &QTimer::timeout, this, &OpenRequests::Run);
}

void OpenRequests::Add(const QString& path) {
  m_pending << path;
  if (m_started && !m_timer.isActive()) m_timer.start(0);
}

void OpenRequests::Start() {
  m_started = true;
  if (!m_pending.isEmpty()) m_timer.start(0);
}

void OpenRequests::Run() {
  // A request carried out may ask to save first; the requests that come in
  // meanwhile wait for it to end.
  if (m_running || m_pending.isEmpty()) return;
  if (QApplication::activeModalWidget() || QApplication::activePopupWidget() || JobRunner::Busy()) {
    m_timer.start(kRetryMs);
    return;
  }
  m_running = true;
  const QString path = m_pending.takeFirst();
  m_handler(path);
  m_running = false;
  if (!m_pending.isEmpty()) m_timer.start(0);
}

}  // namespace zofrin
