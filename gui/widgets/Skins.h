#pragma once
// The three skins are style sheets compiled into the resources. "1", "2" and
// "3" choose one; any other value applies none.
#include <QString>
#include <string>

namespace tarvo {

// The style sheet of a skin value, or an empty text for "no skin".
QString SkinStyleSheet(const std::string& skinValue);
// Applies it to the whole application, and so to every window.
void ApplySkin(const std::string& skinValue);

}  // namespace tarvo
