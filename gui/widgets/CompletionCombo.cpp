/*
 * Keeps the combo's item list and its completer's model built from one newest-first list:
 * SetEntries rebuilds both and appends the clear item last, Entries reads back all items but that
 * last one, and activating the last item empties the edit text and emits clearRequested.
 */
#include "gui/widgets/CompletionCombo.h"

#include <QCompleter>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStringListModel>

namespace tarvo {

const QString& CompletionCombo::ClearItemText() {
    static const QString text = QStringLiteral("清除历史记录...");
    return text;
}

CompletionCombo::CompletionCombo(QWidget* parent)
    : QComboBox(parent), completer_(new QCompleter(this)), completions_(new QStringListModel(this)) {
    setEditable(true);
    // What is typed is a search, not a new list entry.
    setInsertPolicy(QComboBox::NoInsert);
    completer_->setModel(completions_);
    completer_->setCompletionMode(QCompleter::PopupCompletion);
    completer_->setFilterMode(Qt::MatchStartsWith);
    completer_->setCaseSensitivity(Qt::CaseInsensitive);
    setCompleter(completer_);
    connect(this, &QComboBox::activated, this, &CompletionCombo::OnActivated);
    // Starts with just the clear item, so the list is never empty.
    SetEntries({});
}

void CompletionCombo::SetEntries(const QStringList& newestFirst) {
    const QString typed = currentText();
    {
        // Blocked so that clearing and refilling emits no activation or text change; the typed
        // text is restored with no item selected.
        const QSignalBlocker block(this);
        clear();
        addItems(newestFirst);
        addItem(ClearItemText());
        setCurrentIndex(-1);
        setEditText(typed);
    }
    completions_->setStringList(newestFirst);
}

QStringList CompletionCombo::Entries() const {
    QStringList entries;
    // Stops one short of the end to skip the clear item; with only that item the result is empty.
    for (int i = 0; i + 1 < count(); ++i) entries << itemText(i);
    return entries;
}

void CompletionCombo::OnActivated(int index) {
    // Both position and text must match, so a history entry that happens to read like the clear
    // item but sits earlier is used as normal.
    if (index != count() - 1 || itemText(index) != ClearItemText()) return;
    {
        const QSignalBlocker block(this);
        setCurrentIndex(-1);
        setEditText(QString());
    }
    emit clearRequested();
}

}  // namespace tarvo
