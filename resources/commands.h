// The program's commands: their ids and every text a command shows. The
// main window's command table (app/command_table.cpp) gives each command its
// place in the menus, the toolbar and the context menu, its shortcut, icon,
// handler and enabling rule, and refers to the texts here, so a reader can
// check every text at a glance.
#pragma once

namespace zofrin::commands {

enum Id : int {
  kNone = 0,
  // The program's own commands.
  kAdd = 32771,
  kModify = 32772,
  kDelete = 32773,
  kCrop = 32774,
  kSelectAll = 32776,
  kInvertSelection = 32778,
  kFind = 32779,
  kExtractFromFiles = 32780,
  kUnselectAll = 32781,
  kCopySelected = 32782,
  kCopySelectedCommas = 32783,
  kGroupSize = 32784,
  kCopyGroup = 32785,
  kCopyGroupCommas = 32786,
  kListsOperations = 32787,
  kExtractFromClipboard = 32788,
  kModernRule = 32789,
  // Standard commands.
  kFileNew = 57600,
  kFileOpen = 57601,
  kFileSave = 57603,
  kFileSaveAs = 57604,
  kRecentFile1 = 57616,
  kRecentFile2 = 57617,
  kRecentFile3 = 57618,
  kRecentFile4 = 57619,
  kAbout = 57664,
  kExit = 57665,
  kHelpTopics = 57667,
  kContextHelp = 57669,
  kHelp = 57670,
  kDefaultHelp = 57671,
};

// A command's texts. `menu`: its menu item, '&' before the mnemonic (the
// shortcut's text follows it in the menu, from the command's shortcut);
// `prompt`: shown in the status bar while the command is pointed at;
// `tooltip`: shown over its toolbar button; `context`: its item in the
// list's context menu, if it has one there.
struct CommandTexts {
  const char* menu;
  const char* prompt;
  const char* tooltip;
  const char* context = nullptr;
};

// The menu bar's menus, left to right.
enum class Menu { kNone, kFile, kEdit, kSelect, kInsert, kExtract, kLists, kHelp };
inline constexpr const char* kMenuTitles[] = {
    "", "&File", "&Edit", "&Select", "&Insert", "E&xtract", "&Lists", "&Help",
};
// Stands for the recent-file list on the File menu while it is empty.
inline constexpr const char* kRecentFilePlaceholder = "Recent File";

namespace text {
inline constexpr CommandTexts kFileNew{"&New", "Create a new document", "New"};
inline constexpr CommandTexts kFileOpen{"&Open...", "Open an existing document", "Open"};
inline constexpr CommandTexts kFileSave{"&Save", "Save the active document", "Save"};
inline constexpr CommandTexts kFileSaveAs{"Save &As...", "Save the active document with a new name",
                                          "Save As"};
// The recent files' menu texts are their numbers and names.
inline constexpr CommandTexts kRecentFile{"", "Open this document", ""};
inline constexpr CommandTexts kExit{"E&xit", "Quit the application; prompts to save documents",
                                    "Exit"};
inline constexpr CommandTexts kAdd{"&Add...", "Add new adress to the list", "Add adress", "Add..."};
inline constexpr CommandTexts kModify{"&Modify...", "Edit selected adress", "Edit adress",
                                      "Modify..."};
inline constexpr CommandTexts kDelete{"&Delete", "Delete selected adresses from the list",
                                      "Delete adresses", "Delete"};
inline constexpr CommandTexts kCrop{"&Crop", "Delete unselected adresses from the list",
                                    "Delete unselected"};
inline constexpr CommandTexts kSelectAll{"&Select all", "Select all adresses in the list",
                                         "Select all adresses"};
inline constexpr CommandTexts kUnselectAll{"&Unselect All ", "Unselect all selected addresses",
                                           "Unselect all"};
inline constexpr CommandTexts kInvertSelection{"&Invert selection", "Change selection/unselection",
                                               "Change selection/unselection"};
inline constexpr CommandTexts kModernRule{"Modern address &rule",
                                          "Accept addresses with + ' % and endings of any length",
                                          "Modern address rule"};
inline constexpr CommandTexts kFind{"&Find...", "Find adress in the list", "Find adress"};
inline constexpr CommandTexts kCopySelected{"&Copy selected addresses to Clipboard",
                                            "Copy selected addresses to Clipboard",
                                            "Copy to Clipboard"};
inline constexpr CommandTexts kCopySelectedCommas{
    "C&opy selected addresses(with commas)", "Copy selected addresses to Clipboard with commas",
    "Copy with commas"};
inline constexpr CommandTexts kGroupSize{
    "&Size of address group", "Set the maximum size of the address group", "Size of group"};
inline constexpr CommandTexts kCopyGroup{"Copy &group to Clipboard",
                                         "Copy address group to Clipboard", "Copy group"};
inline constexpr CommandTexts kCopyGroupCommas{"Copy g&roup (with commas)",
                                               "Copy address group with commas to Clipboard",
                                               "Copy group with commas"};
inline constexpr CommandTexts kExtractFromFiles{
    "Ex&tract adresses from files...", "Extract adresses from files", "Extract from files"};
inline constexpr CommandTexts kExtractFromClipboard{"Ext&ract addresses from Clipboard",
                                                    "Extract addresses from Clipboard",
                                                    "Extract from Clipboard", "Extract from CB"};
inline constexpr CommandTexts kListsOperations{
    "Lists &operations...", "Operations with lists of addresses", "Lists operations"};
inline constexpr CommandTexts kHelpTopics{"Help &Topics", "", ""};
inline constexpr CommandTexts kContextHelp{"&What's This?", "Click here for context sensitive help",
                                           "Context Help"};
inline constexpr CommandTexts kAbout{
    "&About ...", "Display program information, version number and copyright", "About"};
// Commands with no menu item: F1, and help asked for where no topic fits.
inline constexpr CommandTexts kHelp{"", "", ""};
}  // namespace text

}  // namespace zofrin::commands
