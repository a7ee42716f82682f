#pragma once
// The words the phrase composer inserts with one click: the digit and
// punctuation row, the row of frequent characters, and the thirteen
// bracketed phrase menus. The vocabulary is fixed; it is the text of the
// buttons and menu items, so it lives here as tables and the dialog is
// built from them.
#include <span>
#include <string_view>
#include <vector>

namespace tarvo {

// A word button: what it shows and what it inserts (the same text except
// for the full-width hyphen and the blank button).
struct WordButton {
    std::string_view caption;
    std::string_view inserts;
};

// One bracketed button and the pop-up menu it opens.
struct PhraseMenu {
    std::string_view button;    // "[常用字]"
    int resource;               // the menu's resource number, kept as its name
    std::string_view caption;   // the pop-up's caption
    std::vector<std::string_view> items;
};

// 0-9, the punctuation marks and the blank button, in screen order.
std::span<const WordButton> DigitAndPunctuationButtons();
// 急, 需, 用, ... in screen order.
std::span<const WordButton> FrequentCharacterButtons();
// The thirteen menus in screen order.
const std::vector<PhraseMenu>& PhraseMenus();

// Every menu item has its own command id, unique across all menus: the
// first item of the first menu is kFirstPhraseCommand, and the ids run on
// through the menus in screen order.
inline constexpr int kFirstPhraseCommand = 40000;
int PhraseCommandId(int menuIndex, int itemIndex);
// The text a phrase command inserts; empty for an id no item has.
std::string_view PhraseForCommand(int commandId);

}  // namespace tarvo
