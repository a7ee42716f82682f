#include "gui/app/Features.h"

#include <memory>

#include "gui/feed/MainWindow.h"
#include "gui/publish/PublishController.h"
#include "gui/social/ChatController.h"

namespace tarvo {

void InstallFeatures(MainWindow& window) {
    // One line per feature controller.
    window.AdoptFeature(std::make_unique<PublishController>(window));
    window.AdoptFeature(std::make_unique<ChatController>(window));
}

}  // namespace tarvo
