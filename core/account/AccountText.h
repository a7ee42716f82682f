#pragma once
// Small text rules shared by the registration and password-change checks:
// lengths in GBK bytes, Chinese bytes, comparisons that ignore letter case.
#include <cstddef>
#include <string>
#include <string_view>

namespace tarvo::accounttext {

// Length in GBK bytes between `min` and `max`, both included.
bool LengthIn(std::string_view utf8, std::size_t min, std::size_t max);
// Whether the GBK text holds a byte of 0x80 or more.
bool HasChineseByte(std::string_view utf8);
// Equal when ASCII letters are compared without regard to case.
bool SameIgnoringCase(std::string_view a, std::string_view b);

}  // namespace tarvo::accounttext
