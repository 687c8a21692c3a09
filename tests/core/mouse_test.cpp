// Classification of mouse events into clicks, double clicks and drags, and
// the terminal action that sends the character under the pointer.
#include <gtest/gtest.h>

#include <deque>

#include "core/mouse.h"

namespace {

struct Ev {
  uint16_t buttons;
  int16_t column, row;
  bool queued;  // already waiting when the classifier looks after a release
};

struct MouseCase {
  const char* name;
  std::vector<Ev> events;
  std::vector<std::tuple<int, int, int>> expected;  // type, column, row
};
void PrintTo(const MouseCase& c, std::ostream* os) { *os << c.name; }

class MouseClassify : public ::testing::TestWithParam<MouseCase> {};

TEST_P(MouseClassify, Sequence) {
  std::deque<MouseEvent> waiting;  // events the thread would read with waiting
  std::deque<MouseEvent> queued;   // events already queued at the time of a look
  std::vector<std::tuple<int, int, int>> out;
  MouseClassifier c(
      [&](MouseEvent* e) {
        if (queued.empty()) return false;
        *e = queued.front();
        queued.pop_front();
        return true;
      },
      [](int) {}, [&](int type, int column, int row) { out.emplace_back(type, column, row); });
  // Events marked queued follow the event before them immediately.
  const auto& evs = GetParam().events;
  for (size_t i = 0; i < evs.size(); ++i) {
    MouseEvent e{evs[i].buttons, evs[i].column, evs[i].row, 0};
    if (evs[i].queued) continue;
    for (size_t j = i + 1; j < evs.size() && evs[j].queued; ++j)
      queued.push_back(MouseEvent{evs[j].buttons, evs[j].column, evs[j].row, 0});
    c.Feed(e);
    // What the classifier did not take is read with waiting afterwards.
    while (!queued.empty()) {
      MouseEvent q = queued.front();
      queued.pop_front();
      c.Feed(q);
    }
  }
  EXPECT_EQ(out, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MouseClassify,
    ::testing::Values(
        MouseCase{"Move", {{0, 3, 4, false}}, {{kMouseMove, 3, 4}}},
        MouseCase{"Click", {{1, 5, 2, false}, {0, 5, 2, false}}, {{kMouseClick1, 5, 2}}},
        MouseCase{"HoldWithoutMovingIsStillAClick", {{1, 5, 2, false}, {1, 5, 2, false}, {0, 5, 2, false}},
                  {{kMouseClick1, 5, 2}}},
        MouseCase{"DoubleClick",
                  {{1, 5, 2, false}, {0, 5, 2, false}, {1, 5, 2, true}, {0, 5, 2, true}},
                  {{kMouseDouble1, 5, 2}, {kMouseMove, 5, 2}}},
        MouseCase{"SlowSecondClickIsTwoClicks",
                  {{1, 5, 2, false}, {0, 5, 2, false}, {1, 6, 2, false}, {0, 6, 2, false}},
                  {{kMouseClick1, 5, 2}, {kMouseClick1, 6, 2}}},
        MouseCase{"Drag",
                  {{1, 1, 1, false}, {1, 2, 1, false}, {1, 3, 1, false}, {0, 3, 1, false}},
                  {{kMouseDrag1, 2, 1}, {kMouseDrag1, 3, 1}, {kMouseDragEnd1, 3, 1}}},
        MouseCase{"RightClick", {{2, 7, 7, false}, {0, 7, 7, false}}, {{kMouseClick2, 7, 7}}},
        MouseCase{"OtherButtonCancelsAClick", {{1, 1, 1, false}, {3, 1, 1, false}, {0, 1, 1, false}},
                  {{kMouseMove, 1, 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
