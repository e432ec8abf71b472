/*
 * Every box goes through Show, which either builds a real modal QMessageBox, sets its default
 * button and names its icon for screen readers, or, in scripted mode, records the box and answers
 * it without showing anything. The other public methods only choose the caption, icon, buttons and
 * default button before calling Show. The scripted state is one process-wide Script reached
 * through TheScript. A test calls SetScripted, queues answers with QueueAnswer, and collects what
 * was shown with TakeShown.
 */
#include "framework/message_box.h"

#include <QLabel>

#include "framework/text_codec.h"
#include "resources/accessible_texts.h"
#include "resources/texts.h"

namespace zofrin {
namespace {

// Scripted-mode state: answers are used front first, one per box, and shown keeps every box in the
// order it was shown.
struct Script {
  bool active = false;
  std::deque<QMessageBox::StandardButton> answers;
  std::vector<ShownBox> shown;
};

// The function-local static is built on first use, and every call in the process shares it.
Script& TheScript() {
  static Script script;
  return script;
}

}  // namespace

void MessageBoxes::NameIcon(QMessageBox* box) {
  // The toolkit shows the icon as a picture without a name.
  auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label"));
  // Stays null for NoIcon, and then the label's accessible name is left as it was.
  const char* name = nullptr;
  switch (box->icon()) {
    case QMessageBox::Information: name = texts::kInformationIconName; break;
    case QMessageBox::Question: name = texts::kQuestionIconName; break;
    case QMessageBox::Warning: name = texts::kWarningIconName; break;
    case QMessageBox::Critical: name = texts::kErrorIconName; break;
    case QMessageBox::NoIcon: break;
  }
  // Nothing is named when no child label has that object name.
  if (label && name) label->setAccessibleName(FromProgramText(name));
}

MessageBoxes::Button MessageBoxes::Show(QWidget* parent, const QString& caption,
                                        const QString& text, QMessageBox::Icon icon,
                                        QMessageBox::StandardButtons buttons,
                                        Button defaultButton) {
  Script& script = TheScript();
  if (script.active) {
    script.shown.push_back({caption, text, icon, buttons});
    // When the queue is empty the default button answers, so a test only has to queue answers for
    // boxes that must not take their default.
    if (script.answers.empty()) return defaultButton;
    const Button answer = script.answers.front();
    script.answers.pop_front();
    return answer;
  }
  QMessageBox box(icon, caption, text, buttons, parent);
  box.setDefaultButton(defaultButton);
  NameIcon(&box);
  // exec returns the value of the pressed standard button, which is cast back to Button.
  return static_cast<Button>(box.exec());
}

void MessageBoxes::Information(QWidget* parent, const QString& text) {
  Show(parent, FromProgramText(texts::kInformationCaption), text, QMessageBox::Information,
       QMessageBox::Ok, QMessageBox::Ok);
}

MessageBoxes::Button MessageBoxes::Confirmation(QWidget* parent, const QString& text,
                                                QMessageBox::StandardButtons buttons) {
  // For example, Yes|No gives Yes as the default, while Ok|Cancel has no Yes and so gives Ok.
  const Button defaultButton =
      buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
  return Show(parent, FromProgramText(texts::kConfirmationCaption), text, QMessageBox::Question,
              buttons, defaultButton);
}

void MessageBoxes::Warning(QWidget* parent, const QString& text) {
  Show(parent, FromProgramText(texts::kAppName), text, QMessageBox::Warning, QMessageBox::Ok,
       QMessageBox::Ok);
}

MessageBoxes::Button MessageBoxes::SavePrompt(QWidget* parent, const QString& title) {
  return Show(parent, FromProgramText(texts::kAppName), FormatText(texts::kSaveChanges, title),
              QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
              QMessageBox::Yes);
}

void MessageBoxes::Error(QWidget* parent, const QString& text) {
  Show(parent, FromProgramText(texts::kAppName), text, QMessageBox::Critical, QMessageBox::Ok,
       QMessageBox::Ok);
}

void MessageBoxes::SetScripted(bool scripted) {
  Script& script = TheScript();
  script.active = scripted;
  // Both lists are emptied whether scripting is switched on or off, so answers left from one test
  // are never used by the next.
  script.answers.clear();
  script.shown.clear();
}

void MessageBoxes::QueueAnswer(Button answer) { TheScript().answers.push_back(answer); }

std::vector<ShownBox> MessageBoxes::TakeShown() {
  std::vector<ShownBox> shown;
  // The swap hands over the record and leaves it empty, so each call returns only the boxes shown
  // since the last call; queued answers stay.
  shown.swap(TheScript().shown);
  return shown;
}

}  // namespace zofrin
