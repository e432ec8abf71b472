// The main window: menus, the dockable toolbar, the view and a status bar
// that shows each command's prompt while it is pointed at, "Ready"
// otherwise. The window has a fixed size: exactly the view's form, plus
// the bars.
#pragma once

#include <QMainWindow>
#include <map>

#include "resources/commands.h"

class QAction;
class QMenu;
class QToolBar;
class QStatusBar;
class QLabel;

namespace zofrin {

class CZofrinDoc;
class CZofrinView;
class DocumentController;
class HelpWindow;

class CMainFrame : public QMainWindow {
  Q_OBJECT

 public:
  explicit CMainFrame(CZofrinDoc* document);
  ~CMainFrame() override;

  CZofrinView* View() const { return m_view; }
  DocumentController* Controller() const { return m_controller; }
  QAction* Action(commands::Id id) const;
  QToolBar* ToolBar() const { return m_toolBar; }
  QMenu* ContextMenu() const { return m_contextMenu; }

  // The one dispatch point of every menu, toolbar and shortcut command: runs
  // it as a menu item would, if it is enabled. A failure inside it abandons
  // the command and shows the error box; the program runs on.
  void Dispatch(commands::Id id);
  // Evaluates every enabling rule and applies it to menus and toolbar.
  void UpdateCommandUI();
  // Makes the window exactly fit the view and the bars.
  void FitToView();
  void ShowContextMenu(const QPoint& globalPos);
  void ShowHelp();
  // Shows the recent-file list on the File menu.
  void UpdateRecentFiles();
  // Takes the address rule from the settings file at `settingsPath`.
  void LoadSettings(const QString& settingsPath);
  // A request from outside the window (another start of the program, the
  // desktop): shows and raises the window and, given a path, opens it as
  // File Open would, save prompt included.
  void OnOpenRequest(const QString& path = QString());

  // The frame's own commands; the command table names them.
  void OnFileNew();
  void OnFileOpen();
  void OnFileSave();
  void OnFileSaveAs();
  void OnRecentFile1();
  void OnRecentFile2();
  void OnRecentFile3();
  void OnRecentFile4();
  void OnExit();
  void OnAbout();
  void OnContextHelp();
  // Switches between the classic and the modern address rule and keeps the
  // choice in the settings file.
  void OnModernRule();

 protected:
  void closeEvent(QCloseEvent* event) override;
  // Toolbar buttons: Help Topics shows no tooltip, and a button clicked for
  // What's This is drawn as not pointed at again.
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void CreateActions();
  void CreateMenus();
  void CreateToolBar();
  void CreateStatusBar();
  void UpdateTitle();

  CZofrinDoc* m_document;
  CZofrinView* m_view;
  DocumentController* m_controller;
  std::map<int, QAction*> m_actions;
  QMenu* m_fileMenu = nullptr;
  QAction* m_recentPlaceholder = nullptr;
  QAction* m_recentActions[4] = {};
  QMenu* m_contextMenu = nullptr;
  QToolBar* m_toolBar = nullptr;
  QLabel* m_ready = nullptr;
  HelpWindow* m_help = nullptr;
};

}  // namespace zofrin
