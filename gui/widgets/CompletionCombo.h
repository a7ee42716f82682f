#pragma once
// An editable combo box for keywords that remembers: its list holds the
// history newest first and, last, "清除历史记录..."; typing opens a popup
// of the history entries that start with the typed text (Latin letters in
// either case). Choosing the last item asks for the history to be cleared.
#include <QComboBox>
#include <QStringList>

class QCompleter;
class QStringListModel;

namespace tarvo {

class CompletionCombo : public QComboBox {
    Q_OBJECT
public:
    static const QString& ClearItemText();

    explicit CompletionCombo(QWidget* parent = nullptr);

    // The list becomes `newestFirst` and the clear item; the popup offers the
    // same entries. The text being typed stays.
    void SetEntries(const QStringList& newestFirst);
    // The entries without the clear item.
    QStringList Entries() const;
    QCompleter* Popup() const { return completer_; }

signals:
    // "清除历史记录..." was chosen.
    void clearRequested();

private:
    void OnActivated(int index);

    QCompleter* completer_;
    QStringListModel* completions_;
};

}  // namespace tarvo
