// One source module from begin to end: the per-module state of every
// subsystem is created in a fixed order (symbols before the lexer, the back
// end before the source is read) and released in the reverse order, so only
// the option store and the driver's lists survive from module to module.
// Also the module's library sets and its compile-time information.
#include <deque>

#include "ast/ast.h"
#include "backend/ir.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "base/hash.h"
#include "base/text.h"
#include "base/util.h"
#include "driver/cfg_module.h"
#include "lex/lex.h"
#include "symbols/sym.h"
#include "zq.h"

namespace {

// Backing storage for the tables that cfgEnv exposes through pointers. There is a single instance,
// so one module must end before the next begins; cfgBeginModule fills it and cfgEndModule empties
// it.
struct CfgModuleState {
  std::vector<CfgSourceState> includeStack;   // one slot per include level
  HashTable fileNames;                      // behind cfgEnv.fileNameTable
  HashTable included;                       // behind cfgEnv.includedFiles
  HashTable once;                           // behind cfgEnv.onceFiles
  // A deque keeps its elements in place when it grows at the end, so the character pointers handed
  // out by internFileName stay valid until cfgEndModule clears it.
  std::deque<std::string> internedNames;    // keys of fileNames
  NameSet libraries;                        // behind cfgEnv.moduleLibraries
  NameSet libraryPaths;                     // behind cfgEnv.moduleLibraryPaths
  void* compoundStack;                      // the parser's statement stack
  bool backendSelected;                     // irSelectBackend ran
};

CfgModuleState moduleState;

constexpr int32_t kIncludeLevels = CFG_INCLUDE_LEVELS;

std::string_view itemText(const NameSetItem* item) {
  return std::string_view(item->text.data, static_cast<size_t>(item->text.len));
}

// Adds to whatever dst already holds, without clearing it first, and carries each item's value
// along with its text.
void copySet(NameSet* dst, const NameSet* src) {
  for (NameSetItem* item = nameSetFirst(src); item; item = nameSetNext(item))
    nameSetAdd(dst, itemText(item), item->value);
}

// Gives one stable pointer per distinct name. A repeated name returns the pointer stored the first
// time; a new one is copied into internedNames first, because the table entry must point at text
// that outlives the caller's view.
const char* internFileName(std::string_view name) {
  if (void* found = hashFind(&moduleState.fileNames, name)) return static_cast<const char*>(found);
  const std::string& key = moduleState.internedNames.emplace_back(name);
  hashAdd(&moduleState.fileNames, key.c_str(), const_cast<char*>(key.c_str()));
  return key.c_str();
}

// The QB dialect is tested first and uses its own table whatever the pointer width. Other dialects
// choose by width, and those two tables differ just in slots 5 and 6: 8 and 9 on 64-bit, 13 and 14
// on 32-bit.
void setLiteralTypes() {
  static constexpr int32_t kQb[8] = {5, 5, 6, 11, 12, 13, 14, 15};
  static constexpr int32_t kOther64[8] = {8, 8, 9, 8, 9, 8, 9, 16};
  static constexpr int32_t kOther32[8] = {8, 8, 9, 8, 9, 13, 14, 16};
  const int32_t* types = cfgGetOption(CFG_OPT_LANG) == CFG_LANG_QB ? kQb
                         : cfgIs64Bit()                            ? kOther64
                                                                   : kOther32;
  for (int i = 0; i < 8; ++i) cfgEnv.literalTypes[i] = types[i];
}

// On Windows and Cygwin the answer depends on the CPU width: 32-bit code gets the underscore,
// 64-bit code does not. The other targets named here get it at either width.
bool underscorePrefix() {
  switch (cfgGetOption(CFG_OPT_TARGET)) {
  case CFG_SYS_DOS:
  case CFG_SYS_XBOX:
  case CFG_SYS_DARWIN: return true;
  case CFG_SYS_WIN32:
  case CFG_SYS_CYGWIN: return !cfgIs64Bit();
  default: return false;
  }
}

void reportFile(int32_t number, std::string_view path) {
  std::string text(path);
  diagErrorEx(number, text.c_str(), -1, DIAG_COMMA | DIAG_QUOTE, nullptr);
}

// Gives the file number, or 0 when no number is free or the open fails. Zero therefore means "not
// open" in the number fields of cfgEnv, and callers report the error themselves.
int32_t openFile(std::string_view path, uint32_t mode, uint32_t access) {
  int32_t number = zq_FileFree();
  if (number <= 0) return 0;
  std::string text(path);
  if (zq_FileOpen(zq_StrAllocTempDescZ(text.c_str()), mode, access, 0, number, 0) != 0) return 0;
  return number;
}

}  // namespace

// Gives null for a level outside the stack, which includes any level before cfgBeginModule or
// after cfgEndModule, when the stack is empty.
CfgSourceState* cfgIncludeState(int32_t level) {
  if (level < 0 || level >= static_cast<int32_t>(moduleState.includeStack.size())) return nullptr;
  return &moduleState.includeStack[static_cast<size_t>(level)];
}

void cfgBeginModule(bool isMain, std::string_view entryName, int32_t moduleOrdinal, bool repeatPass) {
  CompilerEnv& env = cfgEnv;
  CfgModuleState& m = moduleState;
  nameSetInit(&m.libraries, 5);
  nameSetInit(&m.libraryPaths, 5);
  env.moduleLibraries = &m.libraries;
  env.moduleLibraryPaths = &m.libraryPaths;

  env.restartPending = 0;
  env.restartRequested = 0;
  // A new module may restart for dialect or threads again, so those two marks are dropped. On a
  // repeated pass they stay, so that a reason already acted on remains recorded. Other bits
  // survive in both cases.
  if (!repeatPass) env.restartDone &= ~(CFG_RESTART_LANG | CFG_RESTART_THREADS);

  // Every level's slot is created up front, so pointers from cfgIncludeState stay valid while
  // includes nest; the vector does not grow during the module.
  m.includeStack.assign(kIncludeLevels, CfgSourceState{});
  env.includeLevel = 0;
  env.entryProc = nullptr;
  env.entryNameOverride = std::string(entryName);
  env.moduleOrdinal = moduleOrdinal;

  env.optionExplicit = cfgGetOption(CFG_OPT_LANG) == CFG_LANG_ZQ ? -1 : 0;
  setLiteralTypes();
  env.paramModeDefault = 2;
  env.procsPublic = -1;
  env.optionEscape = 0;
  env.optionDynamic = 0;
  env.optionBase = 0;
  env.optionGosub = cfgGetOption(CFG_OPT_LANG) == CFG_LANG_QB ? -1 : 0;
  env.ctInfoSectionOpen = 0;
  env.underscorePrefix = underscorePrefix() ? -1 : 0;
  env.pointerSize = 0;

  if (cfgModuleHooks.parseInit) cfgModuleHooks.parseInit();
  symInit(isMain);
  diagInit();
  astModuleInit();
  // A failed selection does not stop the set-up. The result is kept and cfgCompileModule reports
  // it once the source is open.
  m.backendSelected = irSelectBackend();
  env.wcharIs16Bit = symWcharSize() == 2 ? -1 : 0;

  hashInit(&m.fileNames, 256, false);
  hashInit(&m.included, 256, false);
  hashInit(&m.once, 256, false);
  env.fileNameTable = &m.fileNames;
  env.includedFiles = &m.included;
  env.onceFiles = &m.once;

  // Stays null without the hook, which is why cfgEndModule tests the pointer before freeing it.
  m.compoundStack = cfgModuleHooks.compoundStackNew ? cfgModuleHooks.compoundStackNew(128) : nullptr;
  lexInitContext(0, 0);
  if (cfgModuleHooks.parseInitModules) cfgModuleHooks.parseInitModules();
  if (cfgModuleHooks.rtlInit) cfgModuleHooks.rtlInit();
  env.moduleOpen = -1;
}

void cfgEndModule() {
  CompilerEnv& env = cfgEnv;
  CfgModuleState& m = moduleState;
  env.moduleOpen = 0;
  if (cfgModuleHooks.rtlEnd) cfgModuleHooks.rtlEnd();
  if (cfgModuleHooks.parseEndModules) cfgModuleHooks.parseEndModules();
  lexEnd();
  if (m.compoundStack && cfgModuleHooks.compoundStackFree) cfgModuleHooks.compoundStackFree(m.compoundStack);
  m.compoundStack = nullptr;

  // The tables go before the strings, since the entries of fileNames point into internedNames.
  hashEnd(&m.fileNames);
  hashEnd(&m.once);
  hashEnd(&m.included);
  m.internedNames.clear();
  env.fileNameTable = env.includedFiles = env.onceFiles = nullptr;
  // Later messages (the toolchain's) belong to no source file.
  env.sourceName.clear();
  // This pointer refers to text in internedNames, which has just been cleared.
  env.sourceNameInterned = nullptr;

  irReleaseBackend();
  astModuleEnd();
  diagEnd();
  symEnd();
  m.includeStack.clear();
  nameSetEnd(&m.libraries);
  nameSetEnd(&m.libraryPaths);
  env.moduleLibraries = env.moduleLibraryPaths = nullptr;
}

// Needs cfgBeginModule first, because the file name is interned in the module's table. Each early
// return undoes what was opened so far, and the module must still be closed with cfgEndModule.
void cfgCompileModule(std::string_view sourcePath, std::string_view backendOutputPath,
                      std::string_view ppOutputPath, bool isMain) {
  CompilerEnv& env = cfgEnv;
  env.sourceName = std::string(sourcePath);
  env.sourceNameInterned = internFileName(sourcePath);
  env.sourceIsMain = isMain ? -1 : 0;
  env.backendOutputName = std::string(backendOutputPath);
  env.isMainModule = isMain ? -1 : 0;

  if (!utilFileExists(sourcePath)) {
    reportFile(ERR_FILE_NOT_FOUND, sourcePath);
    return;
  }
  env.sourceFileNumber = openFile(sourcePath, ZQ_FILE_MODE_BINARY, ZQ_FILE_ACCESS_READ);
  if (env.sourceFileNumber == 0) {
    reportFile(ERR_FILE_ACCESS, sourcePath);
    return;
  }
  if (cfgGetOption(CFG_OPT_SHOWINCLUDES)) {
    // The root of the include tree: level 0 carries no marker.
    std::string root(utilPathRelativeToCurDir(sourcePath));
    zq_PrintString(0, zq_StrAllocTempDescZ(root.c_str()), 1);
  }
  env.sourceEncoding = utilDetectBom(env.sourceFileNumber);

  BackendTable& backend = irActive();
  if (!moduleState.backendSelected) {
    std::string text = std::string("the ") + cfgGetBackendName() + " back end is not available in this build";
    diagErrorEx(-1, text.c_str(), -1, 0, nullptr);
    zq_FileClose(env.sourceFileNumber);
    env.sourceFileNumber = 0;
    return;
  }
  // A back end without a begin function is treated like one that could not open its output.
  if (!backend.irEmitBegin || !backend.irEmitBegin()) {
    reportFile(ERR_FILE_ACCESS, backendOutputPath);
    zq_FileClose(env.sourceFileNumber);
    env.sourceFileNumber = 0;
    return;
  }
  env.ppFileNumber = 0;
  if (cfgGetOption(CFG_OPT_PPONLY)) {
    env.ppFileNumber = openFile(ppOutputPath, ZQ_FILE_MODE_OUTPUT, ZQ_FILE_ACCESS_ANY);
    if (env.ppFileNumber == 0) {
      reportFile(ERR_FILE_ACCESS, ppOutputPath);
      // The back end's output was already begun, so it is ended here before the source is closed.
      if (backend.irEmitEnd) backend.irEmitEnd();
      zq_FileClose(env.sourceFileNumber);
      env.sourceFileNumber = 0;
      return;
    }
  }

  // The entry procedure is opened before the defines and pre-includes, so that module-level
  // statements in a pre-included file already have a body to land in.
  cfgEntryProcBegin();
  cfgDefineCmdLineSymbols();
  cfgIncludePreIncludes();
  if (cfgMayContinue()) {
    if (cfgModuleHooks.parseSourceFile) {
      cfgModuleHooks.parseSourceFile();
    } else {
      std::string text = "cannot compile " + env.sourceName + ": source statements are not available in this build";
      diagErrorEx(-1, text.c_str(), -1, 0, nullptr);
    }
  }
  // Runs even when errors kept the source from being parsed, to pair with cfgEntryProcBegin above.
  cfgEntryProcEnd();

  // The information is written through the active back end, so it has to come before irEmitEnd.
  if (cfgGetOption(CFG_OPT_OUTTYPE) == CFG_OUT_OBJ && cfgGetOption(CFG_OPT_TARGET) == CFG_SYS_WIN32 &&
      cfgGetOption(CFG_OPT_OBJINFO))
    cfgEmitCtInfo();
  if (backend.irEmitEnd) backend.irEmitEnd();

  if (env.ppFileNumber > 0) zq_FileClose(env.ppFileNumber);
  env.ppFileNumber = 0;
  zq_FileClose(env.sourceFileNumber);
  env.sourceFileNumber = 0;
  // Skipped when errors have stopped the compile, since a label may then be undefined merely
  // because its definition was not reached.
  if (cfgMayContinue()) symCheckUndefinedLabels(symGlobalList()->head);
}

void cfgAddLibsFromDriver(const NameSet* libraries, const NameSet* libraryPaths) {
  copySet(cfgEnv.moduleLibraries, libraries);
  copySet(cfgEnv.moduleLibraryPaths, libraryPaths);
}

// Must be called before cfgEndModule, which releases the module's sets and nulls the pointers read
// here.
void cfgCopyLibsToDriver(NameSet* libraries, NameSet* libraryPaths) {
  copySet(libraries, cfgEnv.moduleLibraries);
  copySet(libraryPaths, cfgEnv.moduleLibraryPaths);
}

void cfgDefineCmdLineSymbols() {
  for (const std::string& item : cfgEnv.cmdLineDefines) {
    // Splits at the first equals sign: "A=B=C" defines A as "B=C", while "A" and "A=" both define
    // A as 1. Without an equals sign, substr takes the whole item as the name.
    size_t equals = item.find('=');
    std::string_view name = std::string_view(item).substr(0, equals);
    std::string_view value = equals == std::string::npos ? "" : std::string_view(item).substr(equals + 1);
    if (value.empty()) value = "1";
    if (cfgModuleHooks.ppAddDefine) {
      cfgModuleHooks.ppAddDefine(name, value);
    } else {
      std::string text = "-d " + std::string(name) + ": #define is not available in this build";
      diagErrorEx(-1, text.c_str(), -1, 0, nullptr);
    }
  }
}

void cfgIncludePreIncludes() {
  for (const std::string& item : cfgEnv.preIncludes) {
    // Tested before each file, so that errors in one pre-include can keep the next from being
    // read.
    if (!cfgMayContinue()) return;
    if (cfgModuleHooks.includeFile) {
      cfgModuleHooks.includeFile(item, true);
    } else {
      std::string text = "-include " + item + ": #include is not available in this build";
      diagErrorEx(-1, text.c_str(), -1, 0, nullptr);
    }
  }
}

void cfgEmitCtInfoItem(std::string_view text) {
  BackendTable& backend = irActive();
  std::string item(text);
  // The section opens with the first item, so a module with nothing to record writes no section.
  // cfgBeginModule resets the flag.
  if (!cfgEnv.ctInfoSectionOpen) {
    if (backend.irEmitCtInfoBegin) backend.irEmitCtInfoBegin();
    cfgEnv.ctInfoSectionOpen = -1;
  }
  if (backend.irEmitCtInfoString) backend.irEmitCtInfoString(item.c_str());
}

// Writes a flat list in which an option word is followed by its value as a separate item. Library
// "m", path "lib" and multithreading give "-l", "m", "-p", "lib", "-mt".
void cfgEmitCtInfo() {
  for (NameSetItem* item = nameSetFirst(cfgEnv.moduleLibraries); item; item = nameSetNext(item)) {
    // Items with a nonzero value are left out of the record; copySet preserves that value, so the
    // mark survives copying between driver and module.
    if (item->value != 0) continue;
    cfgEmitCtInfoItem("-l");
    cfgEmitCtInfoItem(itemText(item));
  }
  for (NameSetItem* item = nameSetFirst(cfgEnv.moduleLibraryPaths); item; item = nameSetNext(item)) {
    if (item->value != 0) continue;
    cfgEmitCtInfoItem("-p");
    cfgEmitCtInfoItem(zstrEscapeForOutput(std::string(itemText(item)).c_str()));
  }
  if (cfgGetOption(CFG_OPT_MULTITHREADED)) cfgEmitCtInfoItem("-mt");
  if (cfgGetOption(CFG_OPT_GFX)) cfgEmitCtInfoItem("-gfx");
  int64_t lang = cfgGetOption(CFG_OPT_LANG);
  // The default dialect is not recorded; its absence from the list stands for it.
  if (lang != CFG_LANG_ZQ) {
    cfgEmitCtInfoItem("-lang");
    cfgEmitCtInfoItem(cfgGetDialectName(static_cast<int32_t>(lang)));
  }
  // Ends the section only if some item opened it, including items added through cfgEmitCtInfoItem
  // before this call.
  if (cfgEnv.ctInfoSectionOpen) {
    BackendTable& backend = irActive();
    if (backend.irEmitCtInfoEnd) backend.irEmitCtInfoEnd();
  }
}
