#pragma once
// A search dialog's keyword history on screen: its hidden list (the entries
// in stored order) and every keyword field of the dialog, kept in step with
// the "Keywords" section. Each open dialog keeps its own copy; another
// dialog's changes show when a dialog is opened again (or after its next add).
#include <QObject>
#include <QString>
#include <vector>

#include "core/search/KeywordHistory.h"

class QListWidget;

namespace tarvo {

class CompletionCombo;
class ProfileFile;

class KeywordHistoryCombos : public QObject {
    Q_OBJECT
public:
    KeywordHistoryCombos(ProfileFile& settings, QListWidget* hiddenList, std::vector<CompletionCombo*> combos,
                         QObject* parent = nullptr);

    // Reads the section and fills the hidden list and every field (newest
    // first, then "清除历史记录...").
    void Load();
    // A keyword searched for: recorded unless known, then every field shows
    // it as its text and the lists are loaded again.
    void Add(const QString& text);
    // The section deleted; every field keeps only "清除历史记录...".
    void Clear();

    const KeywordHistory& History() const { return history_; }

private:
    void Show();

    KeywordHistory history_;
    QListWidget* hiddenList_;
    std::vector<CompletionCombo*> combos_;
};

}  // namespace tarvo
