/*
 * Holds the main window's command table as one constexpr array and gives read access to it. Each
 * row stores plain function pointers, made by small templates from member functions of the frame
 * or the view. The frame's dispatch and enabling code looks rows up by id through FindCommandRow
 * or walks the whole table. Rows use C++20 designated initializers, which must follow the
 * declaration order of CommandRow's fields (id, menu, texts, separatorBefore, toolbar, shortcut,
 * icon, run, enabled, checked); a field written out of order will not compile.
 */
#include "app/command_table.h"

#include "app/main_frame.h"
#include "app/zofrin_view.h"

namespace zofrin {
namespace {

using namespace commands;
using F = CMainFrame;
using V = CZofrinView;

// Turns a CMainFrame member handler into the free function that CommandRow::run expects. Because
// the handler is a template argument, each instantiation is a distinct function that can sit in
// the constexpr table.
template <void (CMainFrame::*handler)()>
void Frame(CMainFrame& frame) {
  (frame.*handler)();
}

// Runs a view handler reached through the frame, so view commands share the run signature of frame
// commands. The view is fetched each time the command runs, not when the table is built.
template <void (CZofrinView::*handler)()>
void View(CMainFrame& frame) {
  (frame.View()->*handler)();
}

// Adapts a const view predicate to the enabled or checked pointer of a row. Several rows share one
// rule: both comma variants use the same rule as their plain copy command.
template <bool (CZofrinView::*rule)() const>
bool Rule(const CZofrinView& view) {
  return (view.*rule)();
}

// One row a command, read across: the table is laid out by hand.
// clang-format off
constexpr CommandRow kTable[] = {
    {.id = kFileNew, .menu = Menu::kFile, .texts = &text::kFileNew, .toolbar = true,
     .shortcut = Qt::CTRL | Qt::Key_N, .icon = &art::kNew, .run = Frame<&F::OnFileNew>},
    {.id = kFileOpen, .menu = Menu::kFile, .texts = &text::kFileOpen, .toolbar = true,
     .shortcut = Qt::CTRL | Qt::Key_O, .icon = &art::kOpen, .run = Frame<&F::OnFileOpen>},
    {.id = kFileSave, .menu = Menu::kFile, .texts = &text::kFileSave, .toolbar = true,
     .shortcut = Qt::CTRL | Qt::Key_S, .icon = &art::kSave, .run = Frame<&F::OnFileSave>},
    {.id = kFileSaveAs, .menu = Menu::kFile, .texts = &text::kFileSaveAs, .icon = &art::kSaveAs,
     .run = Frame<&F::OnFileSaveAs>},
    // The recent-file list, shown as "Recent File" while it is empty.
    {.id = kRecentFile1, .menu = Menu::kFile, .texts = &text::kRecentFile,
     .separatorBefore = true, .run = Frame<&F::OnRecentFile1>},
    {.id = kRecentFile2, .menu = Menu::kFile, .texts = &text::kRecentFile,
     .run = Frame<&F::OnRecentFile2>},
    {.id = kRecentFile3, .menu = Menu::kFile, .texts = &text::kRecentFile,
     .run = Frame<&F::OnRecentFile3>},
    {.id = kRecentFile4, .menu = Menu::kFile, .texts = &text::kRecentFile,
     .run = Frame<&F::OnRecentFile4>},
    {.id = kExit, .menu = Menu::kFile, .texts = &text::kExit, .separatorBefore = true,
     .icon = &art::kExit, .run = Frame<&F::OnExit>},

    {.id = kAdd, .menu = Menu::kEdit, .texts = &text::kAdd, .toolbar = true, .icon = &art::kAdd,
     .run = View<&V::OnAdd>},
    {.id = kModify, .menu = Menu::kEdit, .texts = &text::kModify, .toolbar = true,
     .icon = &art::kModify, .run = View<&V::OnModify>, .enabled = Rule<&V::OnUpdateModify>},
    {.id = kDelete, .menu = Menu::kEdit, .texts = &text::kDelete, .toolbar = true,
     .icon = &art::kDelete, .run = View<&V::OnDelete>, .enabled = Rule<&V::OnUpdateDelete>},
    {.id = kCrop, .menu = Menu::kEdit, .texts = &text::kCrop, .toolbar = true,
     .icon = &art::kCrop, .run = View<&V::OnCrop>, .enabled = Rule<&V::OnUpdateCrop>},
    // Which addresses Add, Modify, Find and the extractions take.
    {.id = kModernRule, .menu = Menu::kEdit, .texts = &text::kModernRule, .separatorBefore = true,
     .run = Frame<&F::OnModernRule>, .checked = Rule<&V::IsModernRule>},

    {.id = kSelectAll, .menu = Menu::kSelect, .texts = &text::kSelectAll, .toolbar = true,
     .icon = &art::kSelectAll, .run = View<&V::OnSelectAll>,
     .enabled = Rule<&V::OnUpdateSelectAll>},
    {.id = kUnselectAll, .menu = Menu::kSelect, .texts = &text::kUnselectAll, .toolbar = true,
     .icon = &art::kUnselectAll, .run = View<&V::OnUnselectAll>,
     .enabled = Rule<&V::OnUpdateUnselectAll>},
    {.id = kInvertSelection, .menu = Menu::kSelect, .texts = &text::kInvertSelection,
     .icon = &art::kInvertSelection, .run = View<&V::OnInvertSelection>,
     .enabled = Rule<&V::OnUpdateInvertSelection>},
    {.id = kFind, .menu = Menu::kSelect, .texts = &text::kFind, .separatorBefore = true,
     .icon = &art::kFind, .run = View<&V::OnFind>, .enabled = Rule<&V::OnUpdateFind>},

    {.id = kCopySelected, .menu = Menu::kInsert, .texts = &text::kCopySelected, .toolbar = true,
     .icon = &art::kCopySelected, .run = View<&V::OnCopySelected>,
     .enabled = Rule<&V::OnUpdateCopySelected>},
    {.id = kCopySelectedCommas, .menu = Menu::kInsert, .texts = &text::kCopySelectedCommas,
     .toolbar = true, .icon = &art::kCopySelectedCommas, .run = View<&V::OnCopySelectedCommas>,
     .enabled = Rule<&V::OnUpdateCopySelected>},
    {.id = kGroupSize, .menu = Menu::kInsert, .texts = &text::kGroupSize,
     .separatorBefore = true, .icon = &art::kGroupSize, .run = View<&V::OnGroupSize>},
    {.id = kCopyGroup, .menu = Menu::kInsert, .texts = &text::kCopyGroup, .toolbar = true,
     .icon = &art::kCopyGroup, .run = View<&V::OnCopyGroup>,
     .enabled = Rule<&V::OnUpdateCopyGroup>},
    {.id = kCopyGroupCommas, .menu = Menu::kInsert, .texts = &text::kCopyGroupCommas,
     .toolbar = true, .icon = &art::kCopyGroupCommas, .run = View<&V::OnCopyGroupCommas>,
     .enabled = Rule<&V::OnUpdateCopyGroup>},

    {.id = kExtractFromFiles, .menu = Menu::kExtract, .texts = &text::kExtractFromFiles,
     .toolbar = true, .icon = &art::kExtractFromFiles, .run = View<&V::OnExtractFromFiles>},
    {.id = kExtractFromClipboard, .menu = Menu::kExtract, .texts = &text::kExtractFromClipboard,
     .toolbar = true, .icon = &art::kExtractFromClipboard,
     .run = View<&V::OnExtractFromClipboard>,
     .enabled = Rule<&V::OnUpdateExtractFromClipboard>},

    {.id = kListsOperations, .menu = Menu::kLists, .texts = &text::kListsOperations,
     .toolbar = true, .icon = &art::kListsOperations, .run = View<&V::OnListsOperations>},

    {.id = kHelpTopics, .menu = Menu::kHelp, .texts = &text::kHelpTopics, .toolbar = true,
     .icon = &art::kHelpTopics, .run = Frame<&F::ShowHelp>},
    {.id = kContextHelp, .menu = Menu::kHelp, .texts = &text::kContextHelp,
     .shortcut = Qt::SHIFT | Qt::Key_F1, .icon = &art::kContextHelp,
     .run = Frame<&F::OnContextHelp>},
    {.id = kAbout, .menu = Menu::kHelp, .texts = &text::kAbout, .separatorBefore = true,
     .icon = &art::kAbout, .run = Frame<&F::OnAbout>},
    // F1 opens the help as Help Topics does.
    {.id = kHelp, .menu = Menu::kNone, .texts = &text::kHelp, .shortcut = QKeyCombination(Qt::Key_F1),
     .icon = &art::kHelpTopics, .run = Frame<&F::ShowHelp>},
    {.id = kDefaultHelp, .menu = Menu::kNone, .texts = &text::kHelp, .icon = &art::kHelpTopics,
     .run = Frame<&F::ShowHelp>},
};
// clang-format on

}  // namespace

// The whole table in its declared order, the order in which the menus, toolbar and context menu
// list their commands.
std::span<const CommandRow> CommandTable() { return kTable; }

// Linear search; with ids unique the first match is the only one. kHelp and kDefaultHelp are
// separate rows that both run ShowHelp.
const CommandRow* FindCommandRow(Id id) {
  for (const CommandRow& row : kTable) {
    if (row.id == id) return &row;
  }
  return nullptr;
}

}  // namespace zofrin
