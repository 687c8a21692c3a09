// Small text formats shared by the screens.
#pragma once

#include <string>

// 1234567 → "1,234,567".
std::string FormatThousands(long number);
