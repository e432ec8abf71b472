// The application: builds the document, the main window and the view,
// registers the list file type with the desktop, reads the recent files and
// carries out the command line. With the session bus in use, the first
// start receives the open requests of later ones.
#pragma once

#include <QStringList>
#include <memory>

#include "desktop/session_instance.h"

namespace zofrin {

class CMainFrame;
class CZofrinDoc;
class OpenRequests;

class CZofrinApp {
 public:
  CZofrinApp();
  ~CZofrinApp();

  // Off by default, so that programs built on this class (the tests) keep
  // to themselves; the program turns it on.
  void SetUseSessionBus(bool use) { m_useSessionBus = use; }
  // What this start's launcher gave it to take the focus with, passed on
  // when the request goes to a program already running.
  void SetStartActivation(const Activation& activation) { m_startActivation = activation; }

  // Carries out the command line (the arguments after the program's name).
  // Answers false when the program must end at once; ExitCode() tells how.
  bool InitInstance(const QStringList& arguments);
  int ExitCode() const { return m_exitCode; }

  CMainFrame* MainFrame() const { return m_frame.get(); }
  CZofrinDoc* Document() const { return m_document.get(); }
  // Where open requests from outside wait until they can be carried out.
  OpenRequests* Requests() const { return m_requests.get(); }

  // --help and --version: the text for standard output, or an empty text
  // when `arguments` ask for neither.
  static QString CommandLineAnswer(const QStringList& arguments);
  // Why no window can be shown, in one sentence, or an empty text when a
  // display is there. Asked before the application object exists.
  static QString DisplayProblemText(const QStringList& arguments);

 private:
  void CreateFrame();
  void ShareRecentFiles();
  void Activate(const Activation& activation);

  std::unique_ptr<CZofrinDoc> m_document;
  std::unique_ptr<CMainFrame> m_frame;
  std::unique_ptr<OpenRequests> m_requests;
  std::unique_ptr<SessionInstance> m_instance;
  Activation m_startActivation;
  bool m_useSessionBus = false;
  // Registered with the desktop for as long as it runs.
  bool m_registered = false;
  int m_exitCode = 0;
  int m_recentCount = 0;
};

}  // namespace zofrin
