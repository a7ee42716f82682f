#pragma once
// "发布信息" written with the phrase keyboard (dialog 170): digit and
// punctuation buttons, frequent characters, thirteen phrase menus, and the
// arrival pickers inserting the names they choose.
#include <memory>

#include "gui/publish/PublishComposer.h"

class QMenu;
class QPushButton;

namespace Ui {
class PhrasePublishDialog;
}

namespace tarvo {

class PhrasePublishDialog : public PublishComposer {
    Q_OBJECT
public:
    PhrasePublishDialog(ComposerContext context, QWidget* parent = nullptr);
    ~PhrasePublishDialog() override;

    // The pop-up of a bracketed button (index in screen order), built from the
    // phrase table; its actions carry the command ids as object names
    // ("phrase40000", ...).
    QMenu* PhraseMenu(int index) const;

private:
    void SetUpWordButtons();

    std::unique_ptr<Ui::PhrasePublishDialog> ui_;
    std::vector<QMenu*> menus_;
};

}  // namespace tarvo
