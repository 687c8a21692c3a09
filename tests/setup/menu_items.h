// Checks a configuration menu's items against a table: label, kind, label
// width, value width, largest edit length, hot letter position, and what the
// item's value points at (the record field it changes).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup/config_menus.h"

// Stands in the tables for a value the menu owns (a word text buffer or a
// copy of a field): the item only has to have one.
inline const char kMenuOwnValue = 0;

struct MenuItemCase {
  const char* label;
  char kind;
  int labelWidth, valueWidth, editLength, hot;
  const void* value;               // the field, nullptr, or &kMenuOwnValue
  const char* wordText = nullptr;  // for an own text: what it shows
};

inline void ExpectMenuItems(const ConfigMenuPage& page, const std::vector<MenuItemCase>& expected) {
  ASSERT_EQ(page.Count(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const MenuItemCase& e = expected[i];
    const MenuItem& item = page.Item(i);
    SCOPED_TRACE("item " + std::to_string(i) + " \"" + e.label + "\"");
    EXPECT_STREQ(item.text, e.label);
    EXPECT_EQ(item.kind, e.kind);
    EXPECT_EQ(item.valueColumn, e.labelWidth);
    EXPECT_EQ(item.valueWidth, e.valueWidth);
    EXPECT_EQ(item.editLength, e.editLength);
    EXPECT_EQ(item.hotLetter, e.hot);
    if (e.value == &kMenuOwnValue) {
      ASSERT_NE(item.value, nullptr);
      if (e.wordText) {
        EXPECT_STREQ(static_cast<const char*>(item.value), e.wordText);
      }
    } else {
      EXPECT_EQ(item.value, e.value);
    }
    if (e.kind == 'f' || e.kind == 'g') {
      EXPECT_NE(item.action, nullptr);
    }
    EXPECT_EQ(page.Help(i).size(), 80u);
    EXPECT_EQ(page.EditHelp(i).size(), 80u);
  }
}
