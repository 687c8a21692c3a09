// The printer pipe: a command that is there takes what is printed; one that
// is not is told as a printer that cannot be opened.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/printer.h"
#include "support/temp_dir.h"

namespace {

TEST(Printer, OpensTheConfiguredCommandOrNothing) {
  TempDir dir;
  setenv("KRTERM_PRINTER", ("cat > " + dir.File("out.txt")).c_str(), 1);
  FILE* printer = PrinterOpen();
  ASSERT_NE(printer, nullptr);
  std::fputs("page one\n", printer);
  PrinterClose(printer);
  EXPECT_EQ(ReadFileBytes(dir.File("out.txt")), "page one\n");

  setenv("KRTERM_PRINTER", "no-such-printer-command-here --now", 1);
  EXPECT_EQ(PrinterOpen(), nullptr);
  unsetenv("KRTERM_PRINTER");
}

}  // namespace
