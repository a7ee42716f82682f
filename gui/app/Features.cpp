#include "gui/app/Features.h"

#include "gui/feed/MainWindow.h"

namespace tarvo {

void InstallFeatures(MainWindow& window) {
    // One line per feature controller, e.g.
    //   window.AdoptFeature(std::make_unique<PublishController>(window));
    (void)window;
}

}  // namespace tarvo
