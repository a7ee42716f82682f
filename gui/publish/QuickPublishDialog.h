#pragma once
// "发布信息" with the structured fields (dialog 172): the member picks the
// departure and the arrival, fills the cargo or the vehicle row, and
// "自动生成" (run again by "发布") writes the posting text.
#include <memory>

#include "core/publish/QuickGenerator.h"
#include "gui/publish/PublishComposer.h"

namespace Ui {
class QuickPublishDialog;
}

namespace tarvo {

class QuickPublishDialog : public PublishComposer {
    Q_OBJECT
public:
    QuickPublishDialog(ComposerContext context, QWidget* parent = nullptr);
    ~QuickPublishDialog() override;

    // "自动生成". False when no arrival was ever added (the member was told).
    bool AutoGenerate();
    const QuickGenerator& Generator() const { return generator_; }

protected:
    bool BeforePublish() override { return AutoGenerate(); }
    void AfterPublished() override { generator_.Clear(); }
    void OnKindChosen(bool byMember) override;

private:
    void SetUpRows();
    CargoFields Cargo() const;
    VehicleFields Vehicle() const;

    std::unique_ptr<Ui::QuickPublishDialog> ui_;
    QuickGenerator generator_;
};

}  // namespace tarvo
