#pragma once
// "发布信息" for container-consolidation postings (dialog 243), opened by
// "发布拼箱": ordinary cargo ("货源") or consolidated cargo ("散货")
// described by date, pick-up point, destination, container and terms.
// "自动生成" writes the text from them; the text goes out as it stands,
// without the member's city in front, as information kind "1". The contact
// boxes keep their own settings keys. A successful publish closes the
// dialog without a message.
#include <memory>

#include "gui/publish/PublishComposer.h"

class QButtonGroup;

namespace Ui {
class ConsolidationPublishDialog;
}

namespace tarvo {

class ConsolidationPublishDialog : public PublishComposer {
    Q_OBJECT
public:
    ConsolidationPublishDialog(ComposerContext context, QWidget* parent = nullptr);
    ~ConsolidationPublishDialog() override;

    // "自动生成". False when the pick-up or destination city is missing (the
    // member was told, the list has the focus).
    bool AutoGenerate();

    // "报关", "清关" or empty; "装箱", "拆箱" or empty.
    QString CustomsChoice() const;
    QString PackingChoice() const;

protected:
    PrepareResult Prepare(const ComposerInput& input) const override;
    void FinishPublish() override;
    std::span<const std::string_view> KindItems() const override;
    QString KindOfTypeWord(const QString& word) const override;
    void SetUpRegions() override;

private:
    void SetUpFields();
    // A pick-up or destination trio: the province chosen refills the city
    // list (empty entry first) and leaves only an empty county; a city
    // refills the counties (empty entry first).
    void WirePlace(QComboBox* province, QComboBox* city, QComboBox* county);

    std::unique_ptr<Ui::ConsolidationPublishDialog> ui_;
    QButtonGroup* customs_ = nullptr;
    QButtonGroup* packing_ = nullptr;
};

}  // namespace tarvo
