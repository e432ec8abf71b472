#include "app/zofrin_app.h"

#include <QApplication>
#include <cstdio>

#include "app/command_line.h"
#include "app/main_frame.h"
#include "app/open_requests.h"
#include "app/zofrin_doc.h"
#include "desktop/application_id.h"
#include "desktop/desktop_integration.h"
#include "desktop/display_check.h"
#include "desktop/recently_used.h"
#include "desktop/session_instance.h"
#include "desktop/window_activation.h"
#include "framework/command_guard.h"
#include "framework/document_controller.h"
#include "framework/recent_files.h"
#include "resources/command_line_texts.h"
#include "resources/texts.h"

namespace zofrin {

CZofrinApp::CZofrinApp() = default;
// The last records of the recently used files are written before the
// program ends, and the desktop forgets a program that is not installed.
CZofrinApp::~CZofrinApp() {
  RecentlyUsed::WaitForBackground();
  if (m_registered) DesktopIntegration::Unregister(QApplication::applicationFilePath());
}

QString CZofrinApp::CommandLineAnswer(const QStringList& arguments) {
  switch (ParseCommandLine(arguments).action) {
    case CommandLine::Action::kHelp: return QString::fromUtf8(texts::kCommandLineUsage);
    case CommandLine::Action::kVersion: return QString::fromUtf8(texts::kCommandLineVersion);
    default: return {};
  }
}

QString CZofrinApp::DisplayProblemText(const QStringList& arguments) {
  const DisplayCheck check = CheckDisplay(arguments);
  switch (check.problem) {
    case DisplayProblem::kNone: return {};
    case DisplayProblem::kNoDisplay: return QString::fromUtf8(texts::kNoDisplay);
    case DisplayProblem::kNoWaylandPlugin: return QString::fromUtf8(texts::kNoWaylandPlugin);
    case DisplayProblem::kNoX11Plugin: return QString::fromUtf8(texts::kNoX11Plugin);
    case DisplayProblem::kNoSuchPlugin:
      return QString::fromUtf8(texts::kNoSuchPlugin).arg(check.plugin);
  }
  return {};
}

void CZofrinApp::CreateFrame() {
  m_document = std::make_unique<CZofrinDoc>();
  m_frame = std::make_unique<CMainFrame>(m_document.get());
  m_frame->Controller()->RecentFiles().Load(RecentFileList::SettingsPath());
  m_frame->UpdateRecentFiles();
  m_frame->LoadSettings(RecentFileList::SettingsPath());
}

// Each list opened or saved goes to the desktop's recently used files too.
// The recent-file list changes also when a file that is gone leaves it;
// that records nothing.
void CZofrinApp::ShareRecentFiles() {
  DocumentController* controller = m_frame->Controller();
  m_recentCount = controller->RecentFiles().Count();
  QObject::connect(
      controller, &DocumentController::recentFilesChanged, controller, [this, controller] {
        const int count = controller->RecentFiles().Count();
        const bool removed = count < m_recentCount;
        m_recentCount = count;
        if (removed || count == 0) return;
        RecentlyUsed::AddInBackground(controller->RecentFiles().Paths().front(),
                                      QString::fromLatin1(kListMimeType),
                                      QString::fromLatin1(texts::kAppName),
                                      QApplication::applicationFilePath() + QStringLiteral(" %f"));
      });
}

// A request from another start brings the window forward at once, or the
// dialog open over it; the request itself may have to wait for that dialog.
void CZofrinApp::Activate(const Activation& activation) {
  if (!m_frame) return;
  QWidget* target = QApplication::activeModalWidget();
  if (!target) {
    m_frame->showNormal();
    target = m_frame.get();
  }
  ActivateWindow(target->windowHandle(), activation);
}

bool CZofrinApp::InitInstance(const QStringList& arguments) {
  const CommandLine command = ParseCommandLine(arguments);
  if (command.action == CommandLine::Action::kHelp ||
      command.action == CommandLine::Action::kVersion) {
    std::fputs(CommandLineAnswer(arguments).toLocal8Bit().constData(), stdout);
    m_exitCode = 0;
    return false;
  }

  // "/p path" and "/pt path printer driver port" open the file without a
  // window and end: there is nothing to print. They never reach another
  // running program.
  if (command.action == CommandLine::Action::kPrint) {
    CreateFrame();
    bool opened = false;
    RunGuarded(m_frame.get(), CommandSource::kMenu, [&] {
      opened =
          !command.file.isEmpty() && m_frame->Controller()->OpenDocumentFile(command.file, false);
    });
    m_exitCode = opened ? 0 : 1;
    return false;
  }

  // Requests wait until the window is up; the frame is made below.
  m_requests =
      std::make_unique<OpenRequests>([this](const QString& path) { m_frame->OnOpenRequest(path); });
  if (m_useSessionBus) {
    m_instance = std::make_unique<SessionInstance>(
        [this](const QString& path) { m_requests->Add(path); },
        [this](const Activation& activation) { Activate(activation); });
    if (m_instance->Start(command.file, m_startActivation) == InstanceOutcome::kHandedOver) {
      m_exitCode = 0;
      return false;
    }
  }

  CreateFrame();
  m_registered = DesktopIntegration::Refresh(QApplication::applicationFilePath());
  ShareRecentFiles();
  DocumentController* controller = m_frame->Controller();
  // The window shows first, with an empty list; a list named on the command
  // line is then read while the window is up and drawn.
  RunGuarded(m_frame.get(), CommandSource::kMenu, [&] { controller->OnFileNew(); });
  m_frame->show();
  m_frame->FitToView();
  if (!command.file.isEmpty()) {
    bool opened = false;
    RunGuarded(m_frame.get(), CommandSource::kMenu,
               [&] { opened = controller->OpenDocumentFile(command.file, false); });
    if (!opened) {
      m_frame->hide();
      m_exitCode = 1;
      return false;
    }
  }
  m_requests->Start();
  return true;
}

}  // namespace zofrin
