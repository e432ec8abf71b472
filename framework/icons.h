// Icons: the desktop theme's icon where a standard one fits, else one drawn
// here, so every command has a picture even on a bare desktop.
#pragma once

#include <QIcon>

class QPainter;

namespace zofrin {

// A command's picture: the name of the theme's icon where a standard one
// fits, and a drawing on a 16 x 16 grid for when the theme has none.
struct IconArt {
  const char* theme;
  void (*draw)(QPainter&);
};

namespace art {
extern const IconArt kNew, kOpen, kSave, kSaveAs, kExit, kAdd, kModify, kDelete, kCrop, kSelectAll,
    kUnselectAll, kInvertSelection, kFind, kCopySelected, kCopySelectedCommas, kCopyGroup,
    kCopyGroupCommas, kGroupSize, kExtractFromFiles, kExtractFromClipboard, kListsOperations,
    kHelpTopics, kContextHelp, kAbout, kNone;
}  // namespace art

QIcon CommandIcon(const IconArt& art);
// The program's icon and the list files' icon.
QIcon ProgramIcon();
QIcon ListFileIcon();
// Draws the program or list-file icon at `size` pixels (for installing).
QPixmap ProgramPixmap(int size);
QPixmap ListFilePixmap(int size);
// Draws them on `painter` in a square `size` units wide (for a scalable
// picture).
void DrawProgramIcon(QPainter& painter, int size);
void DrawListFileIcon(QPainter& painter, int size);

}  // namespace zofrin
