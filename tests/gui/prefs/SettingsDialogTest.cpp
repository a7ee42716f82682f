// The settings dialog offscreen: what it shows for an empty and for a filled
// settings file, what each control writes and when, the emergency server,
// the skins and the shared automatic-login flag.
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include "core/net/Codecs.h"
#include "core/prefs/ProfileFile.h"
#include "gui/prefs/SettingsDialog.h"
#include "gui/widgets/FeedFonts.h"
#include "gui/widgets/FeedGridView.h"
#include "gui/widgets/NoticeBox.h"

using namespace tarvo;

class SettingsDialogTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<ProfileFile> settings_;
    // Collects the texts that `NoticeBox` would have shown. The interceptor set in `init()`
    // appends here, so no modal box blocks the offscreen run.
    QStringList messages_;
    QStringList skins_;
    // Counts the `onSaved` calls. Tests expect 1 after "保存" and 0 after "取消".
    int saved_ = 0;
    // Records every call to the colour chooser as its title and starting colour, so a test can
    // check where each chooser started.
    std::vector<std::pair<QString, QColor>> colourAsks_;
    // Returned by the colour chooser. The default invalid `QColor` acts as a cancelled chooser,
    // and the dialog then changes nothing.
    QColor colourAnswer_;

    // Builds a dialog wired to this fixture: the settings file and recording lambdas for saving,
    // skins and the colour chooser. It is shown before it is returned, because several tests check
    // `isVisible()` or `result()` after a button is clicked.
    std::unique_ptr<SettingsDialog> Make() {
        SettingsDialog::Services s;
        s.settings = settings_.get();
        s.onSaved = [this] { ++saved_; };
        s.applySkin = [this](const std::string& skin) { skins_ << QString::fromStdString(skin); };
        s.chooseColor = [this](const QString& title, const QColor& initial) {
            colourAsks_.push_back({title, initial});
            return colourAnswer_;
        };
        auto d = std::make_unique<SettingsDialog>(s);
        d->show();
        return d;
    }
    template <typename T>
    static T* Find(QWidget* d, const char* name) {
        // `qFatal` stops the whole run as soon as an object name no longer matches. A test never
        // goes on with a null control.
        T* w = d->findChild<T*>(QLatin1String(name));
        if (!w) qFatal("no control %s", name);
        return w;
    }
    // Reads from the "Setting" section. The "<absent>" fallback tells a missing key apart from one
    // written as an empty string, such as the emergency server after a save.
    std::string Setting(const char* key) { return settings_->Read("Setting", key, "<absent>"); }

private slots:
    // Runs before each test function. Each test gets a new temporary directory, so every dialog
    // starts from a settings file that does not exist yet. All recorders are reset here.
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        settings_ = std::make_unique<ProfileFile>(dir_->filePath(QStringLiteral("Cfg.dat")).toStdString());
        messages_.clear();
        skins_.clear();
        saved_ = 0;
        colourAsks_.clear();
        colourAnswer_ = QColor();
        // The lambda captures `this`. `cleanupTestCase` removes it once all tests have run.
        NoticeBox::SetInterceptor([this](const QString& m) { messages_ << m; });
    }
    void cleanupTestCase() { NoticeBox::SetInterceptor({}); }

    void emptyFileShowsDefaultsAndSaveWritesThem() {
        auto d = Make();
        QCOMPARE(d->windowTitle(), QStringLiteral("系统设置"));
        auto* slider = Find<QSlider>(d.get(), "sizeSlider");
        QCOMPARE(slider->minimum(), 12);
        QCOMPARE(slider->maximum(), 40);
        // The dialog's default size is 15, though the lists draw 16 without the key.
        QCOMPARE(slider->value(), 15);
        // `FeedLook` reads the same empty file and falls back to 16 pixels. The two defaults
        // differ until the dialog is saved.
        QCOMPARE(FeedLook::FromSettings(*settings_).font.pixelSize(), 16);
        auto* face = Find<QComboBox>(d.get(), "fontCombo");
        QCOMPARE(face->currentText(), QStringLiteral("黑体"));
        QCOMPARE(Find<QComboBox>(d.get(), "networkCombo")->currentText(), QStringLiteral("自动选择"));
        auto* preview = Find<QLabel>(d.get(), "previewLabel");
        QCOMPARE(preview->text(), QStringLiteral("物流信息演示"));
        // The stored colour keeps red in its lowest byte. Default 0xFFFFF0 therefore gives red
        // 0xF0, green 0xFF and blue 0xFF.
        QCOMPARE(preview->palette().color(QPalette::Window), QColor(0xF0, 0xFF, 0xFF));  // 0xFFFFF0
        QCOMPARE(preview->font().pixelSize(), 15);
        // With an empty file every check box starts unticked, including automatic login.
        for (QCheckBox* box : d->findChildren<QCheckBox*>()) QVERIFY(!box->isChecked());
        QVERIFY(Find<QLineEdit>(d.get(), "serverEdit")->text().isEmpty());
        // Opening the dialog alone writes nothing to the file.
        QCOMPARE(Setting("FontSizetarvocom"), std::string("<absent>"));

        // "保存" writes all five appearance keys, even those still at their defaults. It then calls
        // `onSaved` once and accepts the dialog.
        Find<QPushButton>(d.get(), "saveButton")->click();
        // 16777200 is 0xFFFFF0 written in decimal.
        QCOMPARE(Setting("BackColortarvocom"), std::string("16777200"));
        QCOMPARE(Setting("FontColortarvocom"), std::string("0"));
        QCOMPARE(Setting("FontSizetarvocom"), std::string("15"));
        QCOMPARE(Setting("FontTypetarvocom"), std::string("黑体"));
        QCOMPARE(Setting("YjServertarvocom"), std::string(""));
        QCOMPARE(saved_, 1);
        QVERIFY(messages_.isEmpty());
        QCOMPARE(d->result(), int(QDialog::Accepted));
    }

    void faceListAndPreviewFont() {
        auto d = Make();
        auto* face = Find<QComboBox>(d.get(), "fontCombo");
        // The eight built-in faces come first and always in this order.
        const QStringList eight = QStringLiteral("宋体 黑体 隶书 幼圆 新宋体 行楷体 仿宋_GB2312 楷体_GB2312").split(' ');
        for (int i = 0; i < eight.size(); ++i) QCOMPARE(face->itemText(i), eight[i]);
        // Installed monospaced CJK families are added after the built-in eight, at index 8 or
        // later.
        for (const QString& mono : InstalledMonoCjkFamilies()) QVERIFY(face->findText(mono) >= 8);
        QCOMPARE(face->count(), 8 + int(InstalledMonoCjkFamilies().size()));
        // "黑体" is no font here: the preview draws with the feed's default.
        QCOMPARE(d->PreviewFamily(), DefaultFeedFamily());
        QCOMPARE(Find<QLabel>(d.get(), "previewLabel")->font().family(), DefaultFeedFamily());

        auto* slider = Find<QSlider>(d.get(), "sizeSlider");
        // Moving the slider updates the preview and the pending form at once, but only the form in
        // memory.
        slider->setValue(30);
        QCOMPARE(Find<QLabel>(d.get(), "previewLabel")->font().pixelSize(), 30);
        QCOMPARE(d->Form().fontSize, 30);
        QCOMPARE(Setting("FontSizetarvocom"), std::string("<absent>"));  // only "保存" writes it
    }

    // A face that is not in the list is shown with no selection at index -1. "保存" writes the
    // stored name back unchanged, not an empty string.
    void storedUnknownFaceIsKept() {
        settings_->Write("Setting", "FontTypetarvocom", "Comic Sans");
        settings_->Write("Setting", "FontSizetarvocom", "22");
        auto d = Make();
        QCOMPARE(Find<QComboBox>(d.get(), "fontCombo")->currentIndex(), -1);
        QCOMPARE(Find<QSlider>(d.get(), "sizeSlider")->value(), 22);
        Find<QPushButton>(d.get(), "saveButton")->click();
        QCOMPARE(Setting("FontTypetarvocom"), std::string("Comic Sans"));
        QCOMPARE(Setting("FontSizetarvocom"), std::string("22"));
    }

    // A server without a dot is refused with a notice, and the old encoded server stays in the
    // file. The other settings are still written, `onSaved` runs and the dialog closes.
    void serverWithoutDotStillSavesTheRest() {
        // The server is stored Base64-encoded, so the test encodes it before writing and decodes
        // it after the save.
        settings_->Write("Setting", "YjServertarvocom", Base64EncodeText("old.example.cn"));
        auto d = Make();
        QCOMPARE(Find<QLineEdit>(d.get(), "serverEdit")->text(), QStringLiteral("old.example.cn"));
        Find<QSlider>(d.get(), "sizeSlider")->setValue(18);
        auto* face = Find<QComboBox>(d.get(), "fontCombo");
        face->setCurrentIndex(0);
        // `setCurrentIndex` alone does not emit `activated`. The dialog reacts to a choice only
        // through that signal, so the test emits it by hand.
        emit face->activated(0);
        Find<QLineEdit>(d.get(), "serverEdit")->setText(QStringLiteral("localhost"));
        Find<QPushButton>(d.get(), "saveButton")->click();
        QCOMPARE(messages_, QStringList{QStringLiteral("      请填写应急服务器!      ")});
        QCOMPARE(Setting("FontSizetarvocom"), std::string("18"));
        QCOMPARE(Setting("FontTypetarvocom"), std::string("宋体"));
        QCOMPARE(Base64DecodeText(Setting("YjServertarvocom")), std::string("old.example.cn"));
        QCOMPARE(saved_, 1);
        QVERIFY(!d->isVisible());
    }

    // Ticking "server only" with an empty server field is refused: a notice appears, the box stays
    // unticked and no key is written. Once a server is filled in, the click ticks the box and
    // writes "1" at once with no second notice.
    void serverOnlyNeedsAServer() {
        auto d = Make();
        auto* box = Find<QCheckBox>(d.get(), "serverOnlyCheck");
        box->click();
        QCOMPARE(messages_, QStringList{QStringLiteral("      请填写应急服务器!      ")});
        QVERIFY(!box->isChecked());
        QCOMPARE(Setting("servertarvocom"), std::string("<absent>"));
        Find<QLineEdit>(d.get(), "serverEdit")->setText(QStringLiteral("yj.example.cn"));
        box->click();
        QVERIFY(box->isChecked());
        QCOMPARE(Setting("servertarvocom"), std::string("1"));
        QCOMPARE(messages_.size(), 1);
    }

    // These check boxes and the network list write to the file at the moment they change. "取消"
    // undoes none of it and does not call `onSaved`.
    void checkBoxesAndNetworkAreWrittenAtOnce() {
        auto d = Make();
        const std::pair<const char*, const char*> boxes[] = {
            {"soundCheck", "Soundtarvocom"},       {"sound2Check", "Sound2tarvocom"},
            {"welcomeCheck", "welcometarvocom"},   {"netPhoneCheck", "netphonetarvocom"},
            {"pwdCheck", "pwdtarvocom"},
        };
        // Each box is clicked twice, on and then off. It must write "1" and then "0", so every key
        // ends at "0".
        for (const auto& [name, key] : boxes) {
            Find<QCheckBox>(d.get(), name)->click();
            QCOMPARE(Setting(key), std::string("1"));
            Find<QCheckBox>(d.get(), name)->click();
            QCOMPARE(Setting(key), std::string("0"));
        }
        auto* net = Find<QComboBox>(d.get(), "networkCombo");
        net->setCurrentIndex(2);
        emit net->activated(2);
        // The network list stores the item's text, not its index. Index 2 writes "中国电信".
        QCOMPARE(Setting("ChNettarvocom"), std::string("中国电信"));
        Find<QPushButton>(d.get(), "cancelButton")->click();
        QCOMPARE(Setting("Soundtarvocom"), std::string("0"));
        QCOMPARE(Setting("ChNettarvocom"), std::string("中国电信"));
        QCOMPARE(saved_, 0);
    }

    // Automatic login shares the login dialog's key in the "UserInfo" section. A stored "yes"
    // shows as ticked, and each click writes "0" or "1" to both that section and "Setting".
    void automaticLoginIsTheLoginDialogsFlag() {
        settings_->Write("UserInfo", "autologintarvocom", "yes");
        auto d = Make();
        auto* box = Find<QCheckBox>(d.get(), "autoLoginCheck");
        QVERIFY(box->isChecked());
        box->click();
        QCOMPARE(settings_->Read("UserInfo", "autologintarvocom"), std::string("0"));
        QCOMPARE(Setting("autologintarvocom"), std::string("0"));
        box->click();
        QCOMPARE(settings_->Read("UserInfo", "autologintarvocom"), std::string("1"));
        QCOMPARE(Setting("autologintarvocom"), std::string("1"));
    }

    // A skin button applies the skin through `applySkin` and stores its number at once. "取消" then
    // rejects the dialog but does not restore the earlier skin.
    void skinStaysAfterCancel() {
        auto d = Make();
        Find<QPushButton>(d.get(), "skin2Button")->click();
        QCOMPARE(skins_, QStringList{QStringLiteral("2")});
        QCOMPARE(Setting("Skintarvocom"), std::string("2"));
        Find<QPushButton>(d.get(), "cancelButton")->click();
        QCOMPARE(Setting("Skintarvocom"), std::string("2"));
        QCOMPARE(d->result(), int(QDialog::Rejected));
    }

    void colourChoosers() {
        // 0x00FF00 is green in either byte order.
        settings_->Write("Setting", "BackColortarvocom", std::to_string(0x00FF00));
        // With red in the lowest byte, 0x0000FF is red. The text chooser therefore starts from
        // `QColor(255, 0, 0)` (see `colourAsks_[2]`).
        settings_->Write("Setting", "FontColortarvocom", std::to_string(0x0000FF));
        auto d = Make();
        // Cancelled: nothing changes.
        Find<QPushButton>(d.get(), "backColorButton")->click();
        // The first click gets the invalid default answer, so the pending background stays at the
        // stored value.
        QCOMPARE(d->Form().backColor, 0x00FF00L);
        // The background chooser always starts from 0xFFFFF0; the text chooser
        // from the current text colour.
        colourAnswer_ = QColor(0, 0, 255);
        Find<QPushButton>(d.get(), "backColorButton")->click();
        colourAnswer_ = QColor(0, 128, 0);
        Find<QPushButton>(d.get(), "fontColorButton")->click();
        // Two background asks, one cancelled and one answered, plus one text ask make three.
        QCOMPARE(colourAsks_.size(), std::size_t(3));
        QCOMPARE(colourAsks_[0].second, QColor(0xF0, 0xFF, 0xFF));
        QCOMPARE(colourAsks_[1].second, QColor(0xF0, 0xFF, 0xFF));
        QCOMPARE(colourAsks_[2].second, QColor(255, 0, 0));
        QCOMPARE(Find<QLabel>(d.get(), "previewLabel")->palette().color(QPalette::Window), QColor(0, 0, 255));
        QCOMPARE(Find<QLabel>(d.get(), "previewLabel")->palette().color(QPalette::WindowText), QColor(0, 128, 0));
        QCOMPARE(Setting("BackColortarvocom"), std::to_string(0x00FF00));  // not before "保存"
        // On save each colour is packed red-low again. Blue `(0, 0, 255)` becomes 255 << 16 =
        // 16711680 and green `(0, 128, 0)` becomes 128 << 8 = 32768.
        Find<QPushButton>(d.get(), "saveButton")->click();
        QCOMPARE(Setting("BackColortarvocom"), std::string("16711680"));  // blue: 0x00FF0000
        QCOMPARE(Setting("FontColortarvocom"), std::string("32768"));     // 0x00008000
    }
};

// `QTEST_MAIN` provides `main` with a full `QApplication`, which the widgets need.
QTEST_MAIN(SettingsDialogTest)
#include "SettingsDialogTest.moc"
