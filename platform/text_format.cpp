// Small text formats shared by the screens.
#include "platform/text_format.h"

// Builds the digits from the last one forward, puts a comma between groups of three, and adds any
// minus sign in front last.
std::string FormatThousands(long number) {
  bool negative = number < 0;
  std::string digits = std::to_string(negative ? -number : number);
  std::string out;
  int count = 0;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (count && count % 3 == 0) out.insert(out.begin(), ',');
    out.insert(out.begin(), *it);
    ++count;
  }
  return negative ? "-" + out : out;
}
