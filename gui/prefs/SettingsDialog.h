#pragma once
// "系统设置": the look of the information lists (colours, font face and size
// with a live preview), the sound prompts, the emergency server, the network,
// automatic login, the net-phone start, hiding contacts and the skin. Check
// boxes, the network and the skin are written as they change; "保存" writes
// the look and the server and has the main window re-apply the look.
#include <QColor>
#include <QDialog>
#include <functional>
#include <memory>
#include <string>

#include "core/prefs/SettingsForm.h"

class QCheckBox;

namespace Ui {
class SettingsDialog;
}

namespace tarvo {

class ProfileFile;

class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    struct Services {
        ProfileFile* settings = nullptr;
        // After "保存": re-read and re-apply the list look.
        std::function<void()> onSaved;
        // A skin button: apply skin "1", "2" or "3" to every window.
        std::function<void(const std::string&)> applySkin;
        // The colour chooser (title, starting colour); an invalid colour
        // means cancelled. Null: the desktop's colour dialog.
        std::function<QColor(const QString& title, const QColor& initial)> chooseColor;
    };

    explicit SettingsDialog(Services services, QWidget* parent = nullptr);
    ~SettingsDialog() override;

    const SettingsForm& Form() const { return form_; }
    // The family the preview (and the lists) draw the chosen face with.
    QString PreviewFamily() const;

public slots:
    void ChooseBackColor();
    void ChooseFontColor();
    void Save();

private:
    void FillFaces();
    void UpdatePreview();
    void ConnectCheck(QCheckBox* box, SettingsForm::Check check);
    void OnServerOnlyClicked(bool ticked);
    void OnSkin(int number);
    QColor PickColor(const QString& title, const QColor& initial);

    Services services_;
    SettingsForm form_;
    std::unique_ptr<Ui::SettingsDialog> ui_;
};

}  // namespace tarvo
