// The main window's commands, one row each: where the command shows (its
// menu, the toolbar, the list's context menu), its texts, shortcut and
// icon, what it runs and when it is enabled. The menus, the toolbar, the
// context menu, the shortcuts and the enabling of them all are built from
// this one table, and the main frame's dispatch point runs what it says.
// Adding a command is a row here and a handler.
#pragma once

#include <QKeyCombination>
#include <span>

#include "framework/icons.h"
#include "resources/commands.h"

namespace zofrin {

class CMainFrame;
class CZofrinView;

struct CommandRow {
  commands::Id id;
  // The menu that lists it, in table order; kNone for a command reached
  // only through its shortcut.
  commands::Menu menu;
  const commands::CommandTexts* texts;
  // A separator comes before it in its menu.
  bool separatorBefore = false;
  // It has a toolbar button. The toolbar, like the context menu, follows
  // the table's order and puts a separator where the menu changes.
  bool toolbar = false;
  // Written once: the menu shows it beside the command's text.
  QKeyCombination shortcut = {};
  const IconArt* icon = &art::kNone;
  void (*run)(CMainFrame&) = nullptr;
  // Whether it can run now; nullptr: always.
  bool (*enabled)(const CZofrinView&) = nullptr;
  // For an item that carries a check mark: whether it is checked now.
  bool (*checked)(const CZofrinView&) = nullptr;
};

std::span<const CommandRow> CommandTable();
// The row of `id`, or nullptr.
const CommandRow* FindCommandRow(commands::Id id);

}  // namespace zofrin
