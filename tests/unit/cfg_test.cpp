/*
 * Checks the global configuration store of a compiler: its defaults, the lookups from text to ids,
 * the names built from the target, and the restart bookkeeping. Options are written with
 * cfgSetOption and read back either through cfgGetOption or through the values derived from them
 * in cfgEnv. That state is shared by the whole process, so the fixture restores the defaults ahead
 * of each test. Table-driven tests that change options restore them again for each row.
 */
#include <gtest/gtest.h>

#include "base/cfg.h"

namespace {

class CfgTest : public ::testing::Test {
protected:
  void SetUp() override { cfgSetDefaults(); }
};

TEST_F(CfgTest, HostDefaults) {
  EXPECT_EQ(cfgGetTargetName(), ZQC_HOST_TARGET);
  EXPECT_EQ(cfgGetHostTargetName(), ZQC_HOST_TARGET);
  // Switches in the store use -1 for true and 0 for false, so these two are on by default.
  EXPECT_EQ(cfgGetOption(CFG_OPT_CMDLINELANG), -1);
  EXPECT_EQ(cfgGetOption(CFG_OPT_SHOWERRLINE), -1);
  EXPECT_EQ(cfgGetOption(CFG_OPT_MAXERRORS), 10);
  EXPECT_EQ(cfgGetOption(CFG_OPT_WARNLEVEL), 1);
  EXPECT_EQ(cfgEnv.dialectFeatures, 0x200009FFu);
  EXPECT_EQ(cfgEnv.targetFlags, 0xC9u);
  EXPECT_STREQ(cfgEnv.targetName, "linux");
}

TEST_F(CfgTest, IdsOutsideTheStoreAreInert) {
  // CFG_OPTIONS is itself no valid id: the write of 5 is dropped and the read gives 0, as it does
  // for a negative id.
  cfgSetOption(CFG_OPTIONS, 5);
  EXPECT_EQ(cfgGetOption(CFG_OPTIONS), 0);
  EXPECT_EQ(cfgGetOption(-1), 0);
}

TEST_F(CfgTest, StackSize) {
  struct Case {
    int32_t cpu;
    int64_t given;  // -1: no -t
    int64_t expected;
  };
  // The minimum depends on the CPU: 10240 is raised to 65536 on x86_64 but to 32768 on 686, while
  // 102400 is above both and is kept. With no size given, the defaults are 2 MiB and 1 MiB.
  const Case cases[] = {
      {CFG_CPU_X86_64, 10 * 1024, 65536},   {CFG_CPU_686, 10 * 1024, 32768},
      {CFG_CPU_X86_64, 100 * 1024, 102400}, {CFG_CPU_686, 100 * 1024, 102400},
      {CFG_CPU_X86_64, -1, 2097152},        {CFG_CPU_686, -1, 1048576},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "cpu " << c.cpu << " given " << c.given);
    // Without this reset, the 102400 stored by the fourth row would still be set in the fifth,
    // which expects the default.
    cfgSetDefaults();
    cfgSetOption(CFG_OPT_CPU, c.cpu);
    if (c.given >= 0) cfgSetOption(CFG_OPT_STACKSIZE, c.given);
    cfgSetOption(CFG_OPT_STACKSIZE, -1);  // the option check asks for the default
    EXPECT_EQ(cfgGetOption(CFG_OPT_STACKSIZE), c.expected);
  }
}

TEST_F(CfgTest, Lookups) {
  EXPECT_EQ(cfgFindDialect("QB"), CFG_LANG_QB);
  EXPECT_EQ(cfgFindDialect("Zq"), CFG_LANG_ZQ);
  EXPECT_EQ(cfgFindDialect("fb"), -1);
  EXPECT_EQ(cfgFindTargetSystem("linux"), CFG_SYS_LINUX);
  // Target system names must match in case, and -1 means not found.
  EXPECT_EQ(cfgFindTargetSystem("Linux"), -1);
  EXPECT_EQ(cfgDefaultCpuForFamily("arm"), CFG_CPU_ARMV7A);
  EXPECT_EQ(cfgDefaultCpuForFamily("mips"), -1);

  // Several spellings share one id, and a bare "32" or "64" picks a CPU too, yet "i686" is
  // rejected.
  const std::pair<const char*, int32_t> arch[] = {
      {"x86_64", CFG_CPU_X86_64}, {"amd64", CFG_CPU_X86_64}, {"x86-64", CFG_CPU_X86_64},
      {"i686", -1},               {"32", CFG_CPU_686},       {"64", CFG_CPU_X86_64},
      {"pentium4-sse3", 12},      {"aarch64", CFG_CPU_AARCH64},
  };
  for (auto [text, cpu] : arch) {
    SCOPED_TRACE(text);
    EXPECT_EQ(cfgFindCpu(text), cpu);
  }
}

TEST_F(CfgTest, TargetNames) {
  struct Case {
    int32_t system, cpu;
    const char* name;
  };
  // Windows on x86 changes the whole name, win32 or win64; other pairs append the CPU family to
  // the system, and xbox stands alone.
  const Case cases[] = {
      {CFG_SYS_WIN32, CFG_CPU_X86_64, "win64"},       {CFG_SYS_WIN32, CFG_CPU_686, "win32"},
      {CFG_SYS_DOS, CFG_CPU_X86_64, "dos-x86_64"},    {CFG_SYS_LINUX, CFG_CPU_686, "linux-x86"},
      {CFG_SYS_XBOX, CFG_CPU_386, "xbox"},            {CFG_SYS_WIN32, CFG_CPU_ARMV7A, "win32-arm"},
      {CFG_SYS_DARWIN, CFG_CPU_AARCH64, "darwin-aarch64"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cfgMakeTargetName(c.system, c.cpu), c.name);
  }
}

TEST_F(CfgTest, EntryAndCtorNames) {
  EXPECT_EQ(cfgGetEntryName(), "main");
  cfgSetOption(CFG_OPT_TARGET, CFG_SYS_XBOX);
  EXPECT_EQ(cfgGetEntryName(), "XBoxStartup");
  // The override wins even though the target is still Xbox.
  cfgEnv.entryNameOverride = "start";
  EXPECT_EQ(cfgGetEntryName(), "start");
  cfgEnv.entryNameOverride.clear();

  // The directory and the last extension are dropped, then characters not allowed in an identifier
  // become "z": my-mod gives myzmod, and a.b.c loses only ".c", so a.b gives azb.
  cfgEnv.backendOutputName = "src\\my-mod.c";
  EXPECT_EQ(cfgGetModuleCtorName(), "zq_ctor__myzmod");
  cfgEnv.backendOutputName = "a.b.c";
  EXPECT_EQ(cfgGetModuleCtorName(), "zq_ctor__azb");
  cfgEnv.backendOutputName.clear();
}

TEST_F(CfgTest, VaListKind) {
  struct Case {
    int32_t system, cpu, backend;
    bool asPtr;
    int32_t kind;
  };
  // The pointer request matters only where the ABI permits it: with GCC on x86_64 it turns kind 2
  // into 1 for Windows, but Linux stays at 3.
  const Case cases[] = {
      {CFG_SYS_WIN32, CFG_CPU_X86_64, CFG_BACKEND_GCC, false, 2},
      {CFG_SYS_WIN32, CFG_CPU_X86_64, CFG_BACKEND_GCC, true, 1},
      {CFG_SYS_LINUX, CFG_CPU_X86_64, CFG_BACKEND_GCC, true, 3},
      {CFG_SYS_LINUX, CFG_CPU_AARCH64, CFG_BACKEND_GCC, false, 4},
      {CFG_SYS_LINUX, CFG_CPU_ARMV7A, CFG_BACKEND_GCC, false, 5},
      {CFG_SYS_LINUX, CFG_CPU_X86_64, CFG_BACKEND_GAS64, false, 3},
      {CFG_SYS_LINUX, CFG_CPU_686, CFG_BACKEND_GAS, false, 1},
      // LLVM makes the ABI's own list with llvm.va_start: never the pointer walk.
      {CFG_SYS_LINUX, CFG_CPU_X86_64, CFG_BACKEND_LLVM, false, 3},
      {CFG_SYS_WIN32, CFG_CPU_X86_64, CFG_BACKEND_LLVM, true, 2},
      {CFG_SYS_LINUX, CFG_CPU_686, CFG_BACKEND_LLVM, true, 2},
      {CFG_SYS_LINUX, CFG_CPU_AARCH64, CFG_BACKEND_LLVM, false, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.system << "/" << c.cpu << "/" << c.backend);
    cfgSetDefaults();
    cfgSetOption(CFG_OPT_TARGET, c.system);
    cfgSetOption(CFG_OPT_CPU, c.cpu);
    cfgSetOption(CFG_OPT_BACKEND, c.backend);
    cfgSetOption(CFG_OPT_VALISTASPTR, c.asPtr ? -1 : 0);
    EXPECT_EQ(cfgGetVaListKind(), c.kind);
  }
}

TEST_F(CfgTest, RefreshFollowsTheStore) {
  cfgSetOption(CFG_OPT_LANG, CFG_LANG_QB);
  // No refresh is called here: cfgSetOption itself has to recompute the derived fields.
  EXPECT_EQ(cfgEnv.dialectFeatures, 0x2BFF0000u);
  cfgSetOption(CFG_OPT_TARGET, CFG_SYS_DARWIN);
  EXPECT_EQ(cfgTargetIsMachO(), -1);
  EXPECT_EQ(cfgTargetIsElf(), 0);
  cfgSetOption(CFG_OPT_RETINFLTS, -1);
  EXPECT_EQ(cfgEnv.targetFlags, 0x259u | CFG_TFLAG_UDTINFLTREGS);
}

TEST_F(CfgTest, RestartReasonsAreUsedOnce) {
  cfgRequestRestart(CFG_RESTART_LANG);
  // Taking moves the reason from pending to requested; committing then clears it and counts one
  // restart.
  cfgTakeRestartReasons(CFG_RESTART_LANG);
  EXPECT_EQ(cfgEnv.restartRequested, CFG_RESTART_LANG);
  cfgCommitRestart(7);
  EXPECT_EQ(cfgEnv.restartRequested, 0);
  EXPECT_EQ(cfgGetRestartCount(), 1);
  // A reason already committed is ignored when requested again, leaving nothing pending or
  // requested, so the same cause can't restart the run forever.
  cfgRequestRestart(CFG_RESTART_LANG);
  cfgTakeRestartReasons(CFG_RESTART_LANG);
  EXPECT_EQ(cfgEnv.restartRequested, 0);
  EXPECT_EQ(cfgEnv.restartPending, 0);
}

}  // namespace
