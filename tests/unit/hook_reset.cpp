// The unit tests share one process when zqc_unit runs as a whole: the hook
// tables a test wires (a parser behind the reporter, a module loop) go
// back to how the binary started after each test, so no test sees another's.
#include <gtest/gtest.h>

#include <tuple>

#include "base/cfg.h"
#include "base/diag.h"
#include "driver/cfg_module.h"
#include "lex/lex.h"
#include "parse/parse.h"
#include "symbols/sym.h"

namespace {

auto hookTables() {
  return std::tie(diagHooks, lexHooks, symHooks, parseStmtHandlers, parseCompoundHandlers, parseExprHandlers,
                  cfgEntryHooks, cfgModuleHooks);
}

class HookReset : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { saved = hookTables(); }
  void OnTestEnd(const ::testing::TestInfo&) override { hookTables() = saved; }

  std::tuple<DiagHooks, LexHooks, SymHooks, StmtHandlers, CompoundHandlers, ExprHandlers, CfgEntryHooks,
             CfgModuleHooks>
      saved;
};

const bool installed = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new HookReset);
  return true;
}();

}  // namespace
