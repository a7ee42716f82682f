#pragma once
// The account's command in the main window: "修改密码" (7357), for a member
// who logged in with an account (not a guest).
#include "gui/feed/MainWindow.h"

namespace tarvo {

class AccountController : public Feature {
public:
    static constexpr int kCmdChangePassword = 7357;

    explicit AccountController(MainWindow& window);

    void ChangePassword();

private:
    MainWindow& window_;
};

}  // namespace tarvo
