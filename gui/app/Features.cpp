/*
 * Creates each feature controller bound to the main window and hands it to the window through
 * AdoptFeature, which takes ownership of it. The controllers are adopted in the fixed order listed
 * here, and adding a feature means adding one more such line.
 */
#include "gui/app/Features.h"

#include <memory>

#include "gui/account/AccountController.h"
#include "gui/feed/MainWindow.h"
#include "gui/prefs/PrefsController.h"
#include "gui/publish/PublishController.h"
#include "gui/search/SearchController.h"
#include "gui/social/ChatController.h"
#include "gui/social/SocialController.h"
#include "gui/tools/ToolsController.h"

namespace tarvo {

void InstallFeatures(MainWindow& window) {
    // One line per feature controller.
    window.AdoptFeature(std::make_unique<PublishController>(window));
    window.AdoptFeature(std::make_unique<ChatController>(window));
    window.AdoptFeature(std::make_unique<SocialController>(window));
    window.AdoptFeature(std::make_unique<PrefsController>(window));
    window.AdoptFeature(std::make_unique<AccountController>(window));
    window.AdoptFeature(std::make_unique<ToolsController>(window));
    window.AdoptFeature(std::make_unique<SearchController>(window));
}

}  // namespace tarvo
