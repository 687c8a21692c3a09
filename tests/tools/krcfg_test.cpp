// krcfg run as a program: a configuration it creates names the same editor
// as one krterm creates, and an existing configuration's editor is kept.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "config/config.h"
#include "core/programs.h"
#include "platform/child_process.h"
#include "support/temp_dir.h"

namespace {

// Restores an environment variable when the test ends.
class ScopedVariable {
 public:
  explicit ScopedVariable(const char* name) : name_(name) {
    const char* value = std::getenv(name);
    had_ = value != nullptr;
    if (value) value_ = value;
  }
  ~ScopedVariable() {
    if (had_)
      setenv(name_, value_.c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  bool had_ = false;
  std::string value_;
};

std::string EditorIn(const TempDir& dir) {
  ScopedChdir cd(dir.path());
  if (ConfigLoad() != 0) return "<unreadable>";
  return CONFIG_TEXT(gConfig.Options.Editor);
}

TEST(Krcfg, NewConfigurationNamesTheEditorKrtermWouldChoose) {
  ScopedVariable visual("VISUAL"), editor("EDITOR");
  const struct {
    const char* visual;  // nullptr: unset
    const char* editor;
  } cases[] = {{"myeditor --wait", nullptr}, {nullptr, "nano -R"}, {nullptr, nullptr}};
  for (const auto& c : cases) {
    if (c.visual)
      setenv("VISUAL", c.visual, 1);
    else
      unsetenv("VISUAL");
    if (c.editor)
      setenv("EDITOR", c.editor, 1);
    else
      unsetenv("EDITOR");
    TempDir dir;
    ASSERT_EQ(ChildRunArgv({KRCFG_PATH, "-C", dir.path(), "Port=9"}, ""), 0);
    std::string expected = DefaultEditor();
    EXPECT_EQ(EditorIn(dir), expected);
    EXPECT_NE(expected, "E");
  }
  // A configuration that exists keeps its editor.
  TempDir dir;
  ASSERT_EQ(ChildRunArgv({KRCFG_PATH, "-C", dir.path(), "Editor=joe"}, ""), 0);
  setenv("VISUAL", "other", 1);
  ASSERT_EQ(ChildRunArgv({KRCFG_PATH, "-C", dir.path(), "Port=9"}, ""), 0);
  EXPECT_EQ(EditorIn(dir), "joe");
}

}  // namespace
