#include "app/main_frame.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QMimeData>
#include <QProcess>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QWhatsThis>
#include <optional>

#include "app/about_dlg.h"
#include "app/command_table.h"
#include "app/guide.h"
#include "app/help_window.h"
#include "app/zofrin_doc.h"
#include "app/zofrin_view.h"
#include "framework/command_guard.h"
#include "framework/document_controller.h"
#include "framework/icons.h"
#include "framework/recent_files.h"
#include "framework/settings_file.h"
#include "framework/text_codec.h"
#include "resources/texts.h"

namespace zofrin {

using namespace commands;

namespace {

// Where the settings file keeps the address rule: 1 for the modern one.
const QString kSettingsSection = QStringLiteral("Settings");
const QString kModernRuleKey = QStringLiteral("ModernRule");

}  // namespace

CMainFrame::CMainFrame(CZofrinDoc* document) : m_document(document) {
  setObjectName(QStringLiteral("mainFrame"));
  // A caption, a system menu, a minimize box and a close box; no sizing
  // border and no maximize box.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setWindowIcon(ProgramIcon());
  setAcceptDrops(true);
  m_view = new CZofrinView(document, this);
  setCentralWidget(m_view);
  m_controller = new DocumentController(document, this);
  m_controller->SetInitialUpdate([this] {
    m_view->OnInitialUpdate();
    FitToView();
  });
  CreateActions();
  CreateMenus();
  CreateToolBar();
  CreateStatusBar();
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  move(75, 50);

  connect(m_view, &CZofrinView::stateChanged, this, &CMainFrame::UpdateCommandUI);
  connect(m_view, &CZofrinView::contextMenuRequested, this, &CMainFrame::ShowContextMenu);
  connect(m_controller, &DocumentController::titleChanged, this, &CMainFrame::UpdateTitle);
  connect(m_controller, &DocumentController::recentFilesChanged, this,
          &CMainFrame::UpdateRecentFiles);
  connect(m_controller, &DocumentController::activateRequested, this, [this] {
    showNormal();
    raise();
    activateWindow();
  });
  connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &CMainFrame::UpdateCommandUI);
  UpdateTitle();
  UpdateRecentFiles();
  UpdateCommandUI();
}

CMainFrame::~CMainFrame() = default;

QAction* CMainFrame::Action(Id id) const {
  const auto it = m_actions.find(id);
  return it == m_actions.end() ? nullptr : it->second;
}

void CMainFrame::CreateActions() {
  for (const CommandRow& row : CommandTable()) {
    auto* action = new QAction(this);
    action->setObjectName(QStringLiteral("command%1").arg(row.id));
    // An item with a check mark shows the mark where others show a picture.
    if (row.checked) {
      action->setCheckable(true);
    } else {
      action->setIcon(CommandIcon(*row.icon));
    }
    action->setStatusTip(FromProgramText(row.texts->prompt));
    action->setWhatsThis(FromProgramText(row.texts->prompt));
    if (*row.texts->tooltip) action->setToolTip(FromProgramText(row.texts->tooltip));
    if (row.shortcut != QKeyCombination()) {
      // The window catches the keys wherever the focus is; a command on no
      // menu is reached through the window alone.
      action->setShortcut(QKeySequence(row.shortcut));
      action->setShortcutContext(Qt::WindowShortcut);
      if (row.menu == Menu::kNone) addAction(action);
    }
    const Id id = row.id;
    connect(action, &QAction::triggered, this, [this, id] { Dispatch(id); });
    m_actions[id] = action;
  }
}

void CMainFrame::CreateMenus() {
  for (int index = 1; index < static_cast<int>(std::size(kMenuTitles)); ++index) {
    const auto menu = static_cast<Menu>(index);
    QMenu* popup = menuBar()->addMenu(FromProgramText(kMenuTitles[index]));
    connect(popup, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);
    for (const CommandRow& row : CommandTable()) {
      if (row.menu != menu) continue;
      if (row.separatorBefore) popup->addSeparator();
      if (row.id == kRecentFile1) {
        m_fileMenu = popup;
        m_recentPlaceholder = popup->addAction(FromProgramText(kRecentFilePlaceholder));
        m_recentPlaceholder->setEnabled(false);
      }
      QAction* action = Action(row.id);
      if (row.id >= kRecentFile1 && row.id <= kRecentFile4) {
        m_recentActions[row.id - kRecentFile1] = action;
      } else {
        action->setText(FromProgramText(row.texts->menu));
      }
      popup->addAction(action);
    }
  }
  // The context menu shares the actions, and with them their enabling; its
  // texts differ, so its items are proxies that follow the actions.
  m_contextMenu = new QMenu(this);
  m_contextMenu->setObjectName(QStringLiteral("contextMenu"));
  Menu group = Menu::kNone;
  for (const CommandRow& row : CommandTable()) {
    if (!row.texts->context) continue;
    if (group != Menu::kNone && row.menu != group) m_contextMenu->addSeparator();
    group = row.menu;
    QAction* target = Action(row.id);
    QAction* proxy = m_contextMenu->addAction(FromProgramText(row.texts->context));
    proxy->setObjectName(QStringLiteral("context%1").arg(row.id));
    proxy->setStatusTip(target->statusTip());
    proxy->setEnabled(target->isEnabled());
    connect(target, &QAction::changed, proxy,
            [proxy, target] { proxy->setEnabled(target->isEnabled()); });
    connect(proxy, &QAction::triggered, target, &QAction::trigger);
  }
}

void CMainFrame::CreateToolBar() {
  m_toolBar = new QToolBar(this);
  m_toolBar->setObjectName(QStringLiteral("toolBar"));
  m_toolBar->setWindowTitle(QStringLiteral("Toolbar"));
  m_toolBar->setIconSize(QSize(16, 16));
  m_toolBar->setAllowedAreas(Qt::AllToolBarAreas);
  m_toolBar->setMovable(true);
  m_toolBar->setFloatable(true);
  Menu group = Menu::kNone;
  for (const CommandRow& row : CommandTable()) {
    if (!row.toolbar) continue;
    if (group != Menu::kNone && row.menu != group) m_toolBar->addSeparator();
    group = row.menu;
    m_toolBar->addAction(Action(row.id));
    m_toolBar->widgetForAction(Action(row.id))->installEventFilter(this);
  }
  addToolBar(Qt::TopToolBarArea, m_toolBar);
}

void CMainFrame::CreateStatusBar() {
  // A normal widget is hidden while a prompt is shown, so "Ready" shows
  // exactly when nothing is pointed at.
  m_ready = new QLabel(FromProgramText(texts::kReady));
  m_ready->setObjectName(QStringLiteral("readyLabel"));
  statusBar()->addWidget(m_ready, 1);
  statusBar()->setSizeGripEnabled(false);
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
  // The filter watches the toolbar's buttons only, and only two kinds of
  // event matter; every other event passes untouched.
  if (event->type() != QEvent::ToolTip && event->type() != QEvent::WhatsThis) {
    return QMainWindow::eventFilter(watched, event);
  }
  auto* button = qobject_cast<QToolButton*>(watched);
  if (!button) return QMainWindow::eventFilter(watched, event);
  if (event->type() == QEvent::ToolTip && button->defaultAction() == Action(kHelpTopics)) {
    // Help Topics has no tooltip; a button would otherwise show its name.
    return true;
  }
  if (event->type() == QEvent::WhatsThis) {
    // The text opens in a popup that takes the mouse, so the button never
    // hears the pointer leave: it would stay drawn as pointed at, its
    // prompt in the status bar. It is told now.
    button->setAttribute(Qt::WA_UnderMouse, false);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(button, &leave);
    button->update();
  }
  return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::FitToView() {
  layout()->activate();
  adjustSize();
}

void CMainFrame::UpdateTitle() { setWindowTitle(m_controller->WindowTitle()); }

void CMainFrame::UpdateRecentFiles() {
  const RecentFileList& recent = m_controller->RecentFiles();
  m_recentPlaceholder->setVisible(recent.Count() == 0);
  for (int i = 0; i < 4; ++i) {
    QAction* action = m_recentActions[i];
    action->setVisible(i < recent.Count());
    if (i < recent.Count()) {
      QString name = recent.DisplayName(i);
      name.replace(QLatin1Char('&'), QStringLiteral("&&"));
      action->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(name));
    }
  }
}

void CMainFrame::UpdateCommandUI() {
  for (const CommandRow& row : CommandTable()) {
    if (row.enabled) Action(row.id)->setEnabled(row.enabled(*m_view));
    if (row.checked) Action(row.id)->setChecked(row.checked(*m_view));
  }
}

void CMainFrame::LoadSettings(const QString& settingsPath) {
  const QString modern = settings::Read(settingsPath, kSettingsSection, kModernRuleKey);
  m_view->m_addressRule = modern.toInt() == 1 ? AddressRule::kModern : AddressRule::kClassic;
  UpdateCommandUI();
}

void CMainFrame::OnModernRule() {
  const bool modern = !m_view->IsModernRule();
  m_view->m_addressRule = modern ? AddressRule::kModern : AddressRule::kClassic;
  // The choice holds for this run even when it cannot be kept for the next.
  settings::Write(RecentFileList::SettingsPath(), kSettingsSection, kModernRuleKey,
                  modern ? QStringLiteral("1") : QStringLiteral("0"));
}

void CMainFrame::Dispatch(Id id) {
  const CommandRow* row = FindCommandRow(id);
  if (!row) return;
  RunGuarded(this, CommandSource::kMenu, [&] {
    // The rule is asked again: the state may have changed since the menu
    // was drawn.
    if (!row->enabled || row->enabled(*m_view)) row->run(*this);
  });
  RunGuarded(this, CommandSource::kMenu, [&] { UpdateCommandUI(); });
}

void CMainFrame::OnFileNew() { m_controller->OnFileNew(); }
void CMainFrame::OnFileOpen() { m_controller->OnFileOpen(); }
void CMainFrame::OnFileSave() { m_controller->OnFileSave(); }
void CMainFrame::OnFileSaveAs() { m_controller->OnFileSaveAs(); }
void CMainFrame::OnRecentFile1() { m_controller->OnRecentFile(0); }
void CMainFrame::OnRecentFile2() { m_controller->OnRecentFile(1); }
void CMainFrame::OnRecentFile3() { m_controller->OnRecentFile(2); }
void CMainFrame::OnRecentFile4() { m_controller->OnRecentFile(3); }
void CMainFrame::OnExit() { close(); }
void CMainFrame::OnContextHelp() { QWhatsThis::enterWhatsThisMode(); }

void CMainFrame::OnOpenRequest(const QString& path) {
  showNormal();
  raise();
  activateWindow();
  if (!path.isEmpty()) {
    RunGuarded(this, CommandSource::kMenu, [&] { m_controller->OpenDocumentFile(path); });
  }
  UpdateCommandUI();
}

void CMainFrame::ShowContextMenu(const QPoint& globalPos) {
  UpdateCommandUI();
  m_contextMenu->popup(globalPos);
}

void CMainFrame::ShowHelp() {
  // The desktop's help viewer shows the guide when it is installed for it:
  // there a screen reader reads headings as headings and moves by them.
  if (const std::optional<QStringList> viewer = DesktopHelpCommand()) {
    if (QProcess::startDetached(viewer->front(), viewer->mid(1))) return;
  }
  if (!m_help) m_help = new HelpWindow(this);
  // Each opening puts it beside the window, wherever that is now.
  if (!m_help->isVisible()) m_help->PlaceBeside(this);
  m_help->show();
  m_help->raise();
  m_help->activateWindow();
}

void CMainFrame::OnAbout() {
  CAboutDlg about(this);
  about.exec();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  // Closing runs the save prompt and maybe a save: a failure keeps the
  // window open, so that the list is not lost.
  bool close = false;
  RunGuarded(this, CommandSource::kMenu, [&] {
    if (!m_controller->SaveModified()) return;
    m_controller->RecentFiles().Save(RecentFileList::SettingsPath());
    if (m_help) m_help->close();
    close = true;
  });
  if (close) {
    event->accept();
  } else {
    event->ignore();
  }
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

// The drop is accepted at once and the files open once it has ended, so
// that the program they came from hears of success even when a save prompt
// comes first or a file cannot be read.
void CMainFrame::dropEvent(QDropEvent* event) {
  QStringList paths;
  for (const QUrl& url : event->mimeData()->urls()) {
    const QString path = PathFromFileUri(url.toString(QUrl::FullyEncoded));
    if (!path.isEmpty()) paths << path;
  }
  event->acceptProposedAction();
  activateWindow();
  QMetaObject::invokeMethod(
      this,
      [this, paths] {
        RunGuarded(this, CommandSource::kMenu, [&] { m_controller->OpenDroppedFiles(paths); });
        UpdateCommandUI();
      },
      Qt::QueuedConnection);
}

}  // namespace zofrin
