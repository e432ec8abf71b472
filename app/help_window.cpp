#include "app/help_window.h"

#include <QFile>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "app/guide.h"
#include "app/help_browser.h"
#include "framework/text_codec.h"
#include "resources/texts.h"

namespace zofrin {
namespace {

// The guide as the README in the program has it, its pictures looked up
// as resources; as resource URLs they are looked up in their @2x variant
// too, on a screen with two device pixels to the point.
QString GuideText() {
  QFile file(QStringLiteral(":/README.md"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  QString guide = GuideFromReadme(QString::fromUtf8(file.readAll()));
  guide.replace(QStringLiteral("](resources/help/"), QStringLiteral("](qrc:/resources/help/"));
  return guide;
}

// The size the guide reads well at, and the narrowest it is still put
// beside the main window at rather than over it.
constexpr QSize kGuideSize(720, 640);
constexpr int kNarrowestBeside = 480;

}  // namespace

HelpWindow::HelpWindow(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("helpWindow"));
  setWindowTitle(FromProgramText(texts::kHelpCaption));
  setWindowFlags(Qt::Window);
  auto* browser = new HelpBrowser(this);
  browser->setObjectName(QStringLiteral("helpBrowser"));
  browser->setAccessibleName(FromProgramText(texts::kHelpCaption));
  browser->setOpenExternalLinks(true);
  browser->setSearchPaths({QStringLiteral(":/")});
  browser->ShowGuide(GuideText());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(browser);
  resize(kGuideSize);
}

void HelpWindow::PlaceBeside(const QWidget* owner) {
  const QScreen* screen = owner->screen();
  if (!screen) return;
  // The window manager frames the help window as it framed the owner.
  const QRect outer = owner->frameGeometry();
  const QRect inner = owner->geometry();
  const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(),
                       outer.right() - inner.right(), outer.bottom() - inner.bottom());
  const QRect place = HelpWindowFrame(outer, screen->availableGeometry(), frame);
  resize(place.size().shrunkBy(frame));
  // A window's position is that of its frame.
  move(place.topLeft());
}

QRect HelpWindowFrame(const QRect& owner, const QRect& available, const QMargins& frame) {
  const QSize extra(frame.left() + frame.right(), frame.top() + frame.bottom());
  QSize size = (kGuideSize + extra).boundedTo(available.size());
  const int right = available.right() - owner.right();
  const int left = owner.left() - available.left();
  int x;
  if (right >= size.width()) {
    x = owner.right() + 1;
  } else if (left >= size.width()) {
    x = owner.left() - size.width();
  } else if (std::max(right, left) >= kNarrowestBeside + extra.width()) {
    // Narrower, on the roomier side.
    size.setWidth(std::max(right, left));
    x = right >= left ? owner.right() + 1 : available.left();
  } else {
    // No room beside: over the owner, at the screen's right edge.
    x = available.right() + 1 - size.width();
  }
  // Level with the owner, moved up as far as the screen's bottom needs.
  const int y =
      std::max(available.top(), std::min(owner.top(), available.bottom() + 1 - size.height()));
  return QRect(QPoint(x, y), size);
}

}  // namespace zofrin
