#pragma once
// Every feature puts its buttons, menu entries, row commands and timers into
// the main window here, through the window's hooks. The window stays the
// frame; the commands live in each feature's own controller.
namespace tarvo {

class MainWindow;

void InstallFeatures(MainWindow& window);

}  // namespace tarvo
