/*
 * Builds the phrase keyboard of a PublishComposer. Word, character and phrase-menu buttons are
 * found by object name and wired to the base class's InsertWord, which respects the length limit.
 * SetUpWordButtons runs before Init, so the menus already exist when Init installs its key filter;
 * as pop-up windows they are skipped by it. The menus are kept in table order for PhraseMenu.
 */
#include "gui/publish/PhrasePublishDialog.h"

#include <QCursor>
#include <QMenu>
#include <QPushButton>
#include <QTextEdit>

#include "core/publish/PhraseVocabulary.h"
#include "ui_PhrasePublishDialog.h"

namespace tarvo {
namespace {

QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

}  // namespace

PhrasePublishDialog::PhrasePublishDialog(ComposerContext context, QWidget* parent)
    : PublishComposer(std::move(context), ComposerKind::Phrase, parent),
      ui_(std::make_unique<Ui::PhrasePublishDialog>()) {
    ui_->setupUi(this);
    SetUpWordButtons();
    Init();
    // 7. The member starts writing at once.
    editor_->setFocus();
}

PhrasePublishDialog::~PhrasePublishDialog() = default;

void PhrasePublishDialog::SetUpWordButtons() {
    // Captions and inserted words come from the vocabulary tables, so the
    // blank button's ideographic space and the hyphen's ASCII form cannot
    // drift from what the buttons show.
    auto wire = [this](const QString& name, const WordButton& word) {
        auto* button = findChild<QPushButton*>(name);
        // A table entry with no button of that name in the form is skipped.
        if (!button) return;
        button->setText(Q(word.caption));
        // The inserted text is captured by value, so the connection keeps its own copy of the
        // word.
        const QString inserts = Q(word.inserts);
        connect(button, &QPushButton::clicked, this, [this, inserts] { InsertWord(inserts); });
    };
    const auto digits = DigitAndPunctuationButtons();
    for (size_t i = 0; i < digits.size(); ++i) wire(QStringLiteral("btnWord%1").arg(i), digits[i]);
    const auto chars = FrequentCharacterButtons();
    for (size_t i = 0; i < chars.size(); ++i) wire(QStringLiteral("btnChar%1").arg(i), chars[i]);
    connect(ui_->btnBackspace, &QPushButton::clicked, this, [this] { Backspace(); });

    const auto& menus = PhraseMenus();
    for (int m = 0; m < static_cast<int>(menus.size()); ++m) {
        auto* menu = new QMenu(Q(menus[m].caption), this);
        menu->setObjectName(QStringLiteral("menu%1").arg(menus[m].resource));
        for (int i = 0; i < static_cast<int>(menus[m].items.size()); ++i) {
            const QString text = Q(menus[m].items[i]);
            // "&" in a caption would become a mnemonic; none of the phrases has one.
            QAction* action = menu->addAction(text);
            action->setObjectName(QStringLiteral("phrase%1").arg(PhraseCommandId(m, i)));
            connect(action, &QAction::triggered, this, [this, text] { InsertWord(text); });
        }
        // The menu is kept even when its button is missing, so index m in menus_ always matches
        // index m in the phrase table.
        menus_.push_back(menu);
        auto* button = findChild<QPushButton*>(QStringLiteral("btnPhrase%1").arg(m));
        if (!button) continue;
        button->setText(Q(menus[m].button));
        connect(button, &QPushButton::clicked, this, [this, menu] {
            // The dialog is made the active window before the menu pops up at the mouse pointer.
            activateWindow();
            menu->popup(QCursor::pos());
        });
    }
}

QMenu* PhrasePublishDialog::PhraseMenu(int index) const {
    // An index outside the table gives null.
    return index >= 0 && index < static_cast<int>(menus_.size()) ? menus_[static_cast<size_t>(index)] : nullptr;
}

}  // namespace tarvo
