// The per-module compile and the implicit entry procedures: the driver's
// side of the compilation environment, which creates and releases the state
// of every subsystem in turn.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/cfg.h"

// ---- cfg_module.cpp: per-module begin, compile and end -----------------

// Creates every subsystem's per-module state in order. repeatPass is true
// when the same module begins again after a module restart: the dialect and
// thread reasons already used then stay used.
void cfgBeginModule(bool isMain, std::string_view entryName, int32_t moduleOrdinal, bool repeatPass);
// Opens the source and the outputs and runs the parser over the file; the
// caller learns of errors from the error count.
void cfgCompileModule(std::string_view sourcePath, std::string_view backendOutputPath,
                      std::string_view ppOutputPath, bool isMain);
// Releases the per-module state in the reverse order.
void cfgEndModule();
void cfgAddLibsFromDriver(const NameSet* libraries, const NameSet* libraryPaths);
void cfgCopyLibsToDriver(NameSet* libraries, NameSet* libraryPaths);
void cfgDefineCmdLineSymbols();
void cfgIncludePreIncludes();
void cfgEmitCtInfo();
void cfgEmitCtInfoItem(std::string_view text);


// ---- cfg_entry.cpp: implicit entry procedures ----------------------------

enum CfgEntryKind : int32_t {
  CFG_ENTRY_MAIN,           // the program's entry in the main module
  CFG_ENTRY_MODLEVEL,       // "{modlevel}", a module constructor elsewhere
  CFG_ENTRY_DLLMAIN,        // shared library on win32
  CFG_ENTRY_DLLMAIN_CTOR,   // shared library elsewhere: a library constructor
};

// One implicit procedure as the symbol table is to declare it.
struct CfgEntryProc {
  int32_t kind;          // CfgEntryKind
  std::string name;      // symbol name, empty when it has only its alias
  std::string alias;     // back-end name
  bool isPublic;         // else PRIVATE
  bool onCtorList;       // queued as a module constructor
  bool markArgv;         // __ZQ_ARGV__ gets stats bit 0x80000
  int32_t callConv;      // CallingConvention
  uint64_t stats;        // SymStats marks (MAINPROC, QUEUED | MODLEVELPROC)
};

// The procedures the current module gets, the body-holding one first.
std::vector<CfgEntryProc> cfgEntryProcPlan();
void cfgEntryProcBegin();
void cfgEntryProcEnd();

// Declaring a procedure needs the symbol table's procedure services, which
// join through this hook. For the body-holding procedure it gives the new
// symbol (its body is then opened here); DllMain and the library constructor
// it declares, opens, fills (the reason test, the call of entryProc) and
// closes itself.
struct CfgEntryHooks {
  Symbol* (*declare)(const CfgEntryProc& proc, Symbol* entryProc);
};

extern CfgEntryHooks cfgEntryHooks;
