/*
 * Keeps a keyword history stored through the profile settings and shows it in two places: a hidden
 * list widget, in the history's own order, and every completion combo, in reverse order. Add
 * stores a new keyword and reloads both. Clear wipes the history, the list and the combos, and any
 * combo can request it through clearRequested.
 */
#include "gui/search/KeywordHistoryCombos.h"

#include <QListWidget>

#include "gui/widgets/CompletionCombo.h"

namespace tarvo {

KeywordHistoryCombos::KeywordHistoryCombos(ProfileFile& settings, QListWidget* hiddenList,
                                           std::vector<CompletionCombo*> combos, QObject* parent)
    : QObject(parent), history_(settings), hiddenList_(hiddenList), combos_(std::move(combos)) {
    for (CompletionCombo* combo : combos_)
        connect(combo, &CompletionCombo::clearRequested, this, &KeywordHistoryCombos::Clear);
}

void KeywordHistoryCombos::Load() {
    history_.Load();
    Show();
}

void KeywordHistoryCombos::Show() {
    hiddenList_->clear();
    QStringList newestFirst;
    for (const std::string& entry : history_.Entries()) {
        const QString text = QString::fromStdString(entry);
        hiddenList_->addItem(text);
        // Prepending reverses the order: entries a, b, c give the combos c, b, a.
        newestFirst.prepend(text);
    }
    for (CompletionCombo* combo : combos_) combo->SetEntries(newestFirst);
}

void KeywordHistoryCombos::Add(const QString& text) {
    const std::string keyword = text.toStdString();
    // Empty or already-present keywords are ignored, so a repeat keeps its old position.
    if (keyword.empty() || history_.Contains(keyword)) return;
    history_.Add(keyword);
    for (CompletionCombo* combo : combos_) {
        combo->SetEntries({});
        combo->setEditText(text);
    }
    // Load rereads the settings and refills the list and every combo, this time including the new
    // keyword.
    Load();
}

void KeywordHistoryCombos::Clear() {
    history_.Clear();
    hiddenList_->clear();
    for (CompletionCombo* combo : combos_) {
        combo->setEditText(QString());
        combo->SetEntries({});
    }
}

}  // namespace tarvo
