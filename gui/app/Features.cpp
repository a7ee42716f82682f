#include "gui/app/Features.h"

#include "gui/feed/MainWindow.h"
#include "gui/publish/PublishController.h"

namespace tarvo {

void InstallFeatures(MainWindow& window) {
    // One line per feature controller.
    window.AdoptFeature(std::make_unique<PublishController>(window));
}

}  // namespace tarvo
