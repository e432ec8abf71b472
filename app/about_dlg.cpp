/*
 * Builds the fixed About box: a caption, the program icon, a plain-text version line and a default
 * OK button that accepts, all placed in dialog units so the layout scales with the dialog's font.
 */
#include "app/about_dlg.h"

#include <QLabel>
#include <QPushButton>

#include "framework/dialog_units.h"
#include "framework/icons.h"
#include "framework/text_codec.h"
#include "resources/accessible_texts.h"
#include "resources/texts.h"

namespace zofrin {

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(FromProgramText(texts::kAboutCaption));
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  const DialogUnits units(font());
  // Sizes and rectangles are in dialog units measured from the font, not pixels; changing the font
  // rescales the whole layout.
  setFixedSize(units.Size(217, 55));
  auto* icon = new QLabel(this);
  const QRect iconRect = units.Rect(11, 17, 18, 20);
  icon->setGeometry(iconRect);
  // The pixmap takes the smaller side of its rectangle, so the icon stays square inside the 18 by
  // 20 unit box.
  icon->setPixmap(ProgramIcon().pixmap(std::min(iconRect.width(), iconRect.height())));
  icon->setAccessibleName(FromProgramText(texts::kProgramIconName));
  auto* version = new QLabel(FromProgramText(texts::kAboutVersion), this);
  version->setTextFormat(Qt::PlainText);
  version->setGeometry(units.Rect(40, 10, 119, 8));
  auto* ok = new QPushButton(FromProgramText(texts::kOk), this);
  ok->setGeometry(units.Rect(178, 7, 32, 14));
  ok->setDefault(true);
  ok->setFocus();
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace zofrin
