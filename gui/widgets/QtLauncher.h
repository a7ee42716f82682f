#pragma once
// Opens addresses in the desktop's browser (xdg-open) and starts programs.
#include "core/common/Effects.h"

namespace tarvo {

class QtLauncher : public Launcher {
public:
    bool OpenUrl(const std::string& address) override;
    bool Run(const std::string& program, const std::string& argument) override;
};

}  // namespace tarvo
