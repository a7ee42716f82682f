#pragma once
// What the two publish composers share: the editor and its word insertion,
// the departure and arrival region pickers, the contact boxes, the
// auto-resend lists, the keyboard rules and the publish action. Each
// composer's .ui file names its controls the same way ("comboKind",
// "editContent", "chkMobile", "btnPublish", ...); the subclass sets up its
// form and then calls Init, which finds them by name.
#include <QDialog>
#include <QString>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "core/publish/ContactLine.h"
#include "core/publish/PendingPosting.h"
#include "core/publish/PublishAction.h"
#include "core/regions/RegionCatalogue.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QTextEdit;

namespace tarvo {

class ProfileFile;
class ResendList;
struct UserProfile;

// What a composer needs of the main window.
struct ComposerContext {
    const UserProfile* member = nullptr;
    ProfileFile* settings = nullptr;
    ResendList* resends = nullptr;
    // PublishPosting: true when the posting counts as published.
    std::function<bool(const PendingPosting&)> publish;
    // After a successful publish (the main window shows its welcome page).
    std::function<void()> published;
    // "历史信息" and "重发管理": the buttons stay hidden until these are given.
    std::function<void(class PublishComposer&)> openHistory;
    std::function<void(class PublishComposer&)> openResendManager;
};

class PublishComposer : public QDialog {
    Q_OBJECT
public:
    ComposerKind Kind() const { return kind_; }
    QString Text() const;
    // The id of the earlier posting being published again; empty for a new one.
    const QString& OldId() const { return oldId_; }

    // Inserts a word after the selection (the selection stays), caret after
    // it, focus to the editor; nothing when the text already holds the
    // maximum number of characters.
    void InsertWord(const QString& word);
    // "←退格": the character before the caret.
    void Backspace();
    // Takes a history line "货源：..." / "车源：..." and the service id of
    // that posting, to publish it again. The member's own bracketed city and
    // area code in front of an ordinary posting's text is left out: the
    // publish puts it there again.
    void LoadPosting(const QString& historyLine, const QString& postingId);
    // "发布".
    void Publish();

protected:
    PublishComposer(ComposerContext context, ComposerKind kind, QWidget* parent);

    // After setupUi: finds the shared controls, fills them and wires them.
    void Init();

    // Run first by the publish action (after the permission check); false stops it.
    virtual bool BeforePublish() { return true; }
    // The checks of "发布" and the posting they give.
    virtual PrepareResult Prepare(const ComposerInput& input) const;
    // After a successful publish, once the editor is empty.
    virtual void AfterPublished() {}
    // The last step of a successful publish, after the window's welcome
    // page: the ordinary composers say so and stay open.
    virtual void FinishPublish();
    // The information kind was chosen by the member, or set by LoadPosting
    // (`byMember` false: the text is about to be replaced anyway).
    virtual void OnKindChosen(bool byMember) { (void)byMember; }
    // The kind list's items.
    virtual std::span<const std::string_view> KindItems() const;
    // The kind a history line's type word ("货源", "车源") selects; empty: none.
    virtual QString KindOfTypeWord(const QString& word) const;
    // Fills and wires the region pickers (the ordinary departure and arrival
    // pickers unless a composer has others).
    virtual void SetUpRegions();

    void ClearOldId() { oldId_.clear(); }

    void Message(const QString& text);
    QString CurrentKind() const;
    const UserProfile& Member() const { return *ctx_.member; }
    template <class T>
    T* Control(const char* name) const {
        return findChild<T*>(QString::fromLatin1(name));
    }

    bool eventFilter(QObject* watched, QEvent* event) override;

    QTextEdit* editor_ = nullptr;
    QComboBox* kindCombo_ = nullptr;
    QComboBox* startProvince_ = nullptr;
    QComboBox* startCity_ = nullptr;
    QComboBox* startCounty_ = nullptr;
    QComboBox* arriveProvince_ = nullptr;
    QComboBox* arriveCity_ = nullptr;
    QComboBox* arriveCounty_ = nullptr;

private:
    // How the two composers' region pickers differ.
    struct PickerRules {
        RegionTableId table;
        const char* cityPlaceholder;
        const char* countyPlaceholder;
        bool departureCountyPlaceholder;  // departure county list starts at its placeholder
        bool arrivalCountyOnOpen;         // the arrival county list is filled on opening
        bool insertArrivalNames;          // a chosen arrival goes into the text
    };
    static const PickerRules& Rules(ComposerKind kind);

    void FillDepartureCounties();
    void OnStartProvinceChosen();
    void OnStartCityChosen();
    void OnArriveProvinceChosen();
    void OnArriveCityChosen();
    void OnArriveCountyChosen();
    void SetUpContacts();
    void SetUpResend();
    void OnIntervalChosen(int index);
    void OnCountChosen(int index);
    int CurrentInterval() const;
    int CurrentCount() const;
    bool AtMaximumLength() const;
    bool WouldExceedLimit(const QString& typed) const;

    ComposerContext ctx_;
    ComposerKind kind_;
    QString oldId_;
    ContactChoice contacts_;
    QComboBox* intervalCombo_ = nullptr;
    QComboBox* countCombo_ = nullptr;
};

}  // namespace tarvo
