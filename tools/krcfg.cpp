// krcfg: reads and sets named fields of a KR.CFG file from the shell, for
// set-up scripts and tests.  Creates the file with the standard settings
// when it does not exist.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "config/config.h"
#include "config/config_fields.h"
#include "core/programs.h"
#include "kr_version.h"

namespace {

void Usage(FILE* to) {
  std::fprintf(to,
      "Usage: krcfg [-C DIR] [--list] [FIELD | FIELD=VALUE]...\n"
      "       krcfg --help | --version\n"
      "\n"
      "Reads or sets fields of KR.CFG in DIR (default: the current directory).\n"
      "A missing file is created with the standard settings first.\n"
      "  FIELD         prints the field's value\n"
      "  FIELD=VALUE   sets it and writes the file\n"
      "  --list        prints every field with its value\n");
}

}  // namespace

int main(int argc, char** argv) {
  int i = 1;
  if (i < argc && (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)) {
    Usage(stdout);
    return 0;
  }
  if (i < argc && std::strcmp(argv[i], "--version") == 0) {
    std::printf("krcfg (Kestrune) %s\n", KR_VERSION);
    return 0;
  }
  // Options are checked before the file is touched: a mistyped one must not
  // create a KR.CFG.
  for (int j = i; j < argc; ++j) {
    if (argv[j][0] != '-' || std::strcmp(argv[j], "--list") == 0) continue;
    if (j == i && std::strcmp(argv[j], "-C") == 0 && j + 1 < argc) {
      ++j;
      continue;
    }
    std::fprintf(stderr, "krcfg: unknown option %s\n", argv[j]);
    Usage(stderr);
    return 2;
  }
  if (i + 1 < argc && std::strcmp(argv[i], "-C") == 0) {
    if (chdir(argv[i + 1]) != 0) {
      std::fprintf(stderr, "krcfg: cannot enter %s: %s\n", argv[i + 1], std::strerror(errno));
      return 2;
    }
    i += 2;
  }
  if (!ConfigExists()) {
    ConfigSetCreationDefaults(0, 25);
    // The same editor choice krterm makes for a new configuration.
    std::snprintf(gConfig.Options.Editor, sizeof gConfig.Options.Editor, "%s", DefaultEditor().c_str());
    ConfigSave();
  } else if (ConfigLoad() != 0) {
    std::fprintf(stderr, "krcfg: cannot read %s: %s\n", ConfigPath(), std::strerror(errno));
    return 2;
  }
  bool changed = false;
  for (; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--list") {
      for (const ConfigField* f = ConfigFieldsBegin(); f != ConfigFieldsEnd(); ++f)
        std::printf("%s=%s\n", f->name, ConfigFieldGet(*f).c_str());
      continue;
    }
    size_t eq = arg.find('=');
    const ConfigField* f = ConfigFieldFind(arg.substr(0, eq));
    if (!f) {
      std::fprintf(stderr, "krcfg: no field named %s\n", arg.substr(0, eq).c_str());
      return 2;
    }
    if (eq == std::string::npos) {
      std::printf("%s\n", ConfigFieldGet(*f).c_str());
    } else if (!ConfigFieldSet(*f, arg.substr(eq + 1))) {
      std::fprintf(stderr, "krcfg: value does not fit %s: %s\n", f->name, arg.substr(eq + 1).c_str());
      return 2;
    } else {
      changed = true;
    }
  }
  if (changed) ConfigSave();
  return 0;
}
