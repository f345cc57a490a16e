// Symbol table: data types, symbol records, scoped name tables, namespaces,
// constants, variables, enums, labels and the keyword table of one module.
// Every named entity of a module is one pooled Symbol; names are stored
// upper-cased (ASCII only) unless a creator asks to keep their case.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

struct AstNode;
struct HashTable;
struct LinkedList;
struct HashItem;
struct MacroParam;
struct MacroToken;
struct Symbol;

// ---------------------------------------------------------------------------
// sym_type.cpp: the type word, the type table and type arithmetic
// ---------------------------------------------------------------------------

// Bits 0-4 base type, 5-8 pointer depth, 9-17 one const flag per level
// (level 0 is the object itself), 19 reference, 20-24 the type it was
// remapped from. 0x80000000 alone means "no type given yet".
using Dtype = uint64_t;

enum DataType : uint8_t {
    DT_ANY = 0,
    DT_BOOLEAN = 1,
    DT_BYTE = 2,
    DT_UBYTE = 3,
    DT_ZSTRING = 4,
    DT_SHORT = 5,
    DT_USHORT = 6,
    DT_WSTRING = 7,
    DT_INTEGER = 8,
    DT_UINTEGER = 9,
    DT_ENUM = 10,
    DT_LONG = 11,
    DT_ULONG = 12,
    DT_LONGINT = 13,
    DT_ULONGINT = 14,
    DT_SINGLE = 15,
    DT_DOUBLE = 16,
    DT_STRING = 17,
    DT_FIXSTR = 18,  // fixed-length string
    DT_VALIST = 19,
    DT_STRUCT = 20,  // user-defined type
    DT_NAMESPACE = 21,
    DT_FUNCTION = 22,  // procedure-pointer target
    DT_FWDREF = 23,
    DT_POINTER = 24,
    DT_XMMWORD = 25,
};
inline constexpr int DT_COUNT = 26;

inline constexpr Dtype DT_NOTYPE = 0x80000000u;
inline constexpr Dtype DT_BASE_MASK = 0x1f;
inline constexpr Dtype DT_PTR_MASK = 0x1e0;
inline constexpr Dtype DT_PTR_STEP = 0x20;
inline constexpr Dtype DT_BASEPTR_MASK = 0x1ff;  // base and depth
inline constexpr Dtype DT_CONST_MASK = 0x3fe00;
inline constexpr int DT_CONST_SHIFT = 9;
inline constexpr Dtype DT_REFERENCE = 0x80000;
inline constexpr Dtype DT_REMAP_MASK = 0x1f00000;
inline constexpr int DT_REMAP_SHIFT = 20;
inline constexpr int DT_MAX_PTR_DEPTH = 8;

enum DataClass : int32_t {
    DATACLASS_INTEGER = 0,
    DATACLASS_FLOAT = 1,
    DATACLASS_STRING = 2,
    DATACLASS_UDT = 3,
    DATACLASS_PROC = 4,
    DATACLASS_UNKNOWN = 5,
};

// Machine representation: two types of one kind need no conversion.
enum ValueKind : int32_t {
    VK_NONE = -1,
    VK_BOOL = 0,
    VK_S8 = 1,
    VK_U8 = 2,
    VK_S16 = 3,
    VK_U16 = 4,
    VK_S32 = 5,
    VK_U32 = 6,
    VK_S64 = 7,
    VK_U64 = 8,
    VK_F32 = 9,
    VK_F64 = 10,
};

enum VaListKind : int32_t {
    VALIST_NONE = 0,
    VALIST_TYPED_PTR = 1,
    VALIST_ANY_PTR = 2,
    VALIST_X86_64_SYSV = 3,
    VALIST_AARCH64 = 4,
    VALIST_ARM = 5,
};

// Passing modes; 0 stands for a plain assignment where a mode is expected.
enum ParamMode : int32_t {
    PARAM_NONE = 0,
    PARAM_BYVAL = 1,
    PARAM_BYREF = 2,
    PARAM_BYDESC = 3,
    PARAM_VARARG = 4,
};

// One row per DataType; the pointer-sized rows and the wstring row are
// completed per target by symInitDataTypes.
struct DataTypeInfo {
    int32_t dclass;      // DataClass
    int64_t size;        // bytes; -1 no size (va_list)
    int32_t isSigned;    // -1 signed, 0 unsigned
    int32_t rank;        // promotion rank of integer types
    DataType remap;      // the type operations treat this one as
    int32_t valueKind;   // ValueKind
    const char* name;
};

extern std::array<DataTypeInfo, DT_COUNT> symDataTypeTable;

// Target facts that the type table depends on.
struct SymTargetTypes {
    bool is64Bit;
    Dtype wcharType;  // data type of the target's wide character
};

inline constexpr DataType dtypeBase(Dtype d) { return DataType(d & DT_BASE_MASK); }
inline constexpr int dtypePtrDepth(Dtype d) { return int((d & DT_PTR_MASK) >> 5); }
inline constexpr Dtype dtypeBasePtr(Dtype d) { return d & DT_BASEPTR_MASK; }
inline constexpr bool dtypeIsPtr(Dtype d) { return (d & DT_PTR_MASK) != 0; }
// The table row of a word: the pointer row for any pointer level.
inline constexpr DataType dtypeRowType(Dtype d) { return dtypeIsPtr(d) ? DT_POINTER : dtypeBase(d); }
inline constexpr bool dtypeIsConstAt(Dtype d, int level) { return (d >> (DT_CONST_SHIFT + level)) & 1; }
inline constexpr DataType dtypeRemappedFrom(Dtype d) { return DataType((d & DT_REMAP_MASK) >> DT_REMAP_SHIFT); }
// One pointer level more: depth + 1, const bits moved up one level.
inline constexpr Dtype dtypeAddrOf(Dtype d) {
    return (d & ~(DT_PTR_MASK | DT_CONST_MASK)) | ((d & DT_PTR_MASK) + DT_PTR_STEP) | ((d & DT_CONST_MASK) << 1 & DT_CONST_MASK);
}
// One pointer level less: the reverse, the outermost const flag dropped.
inline constexpr Dtype dtypeDeref(Dtype d) {
    if (!dtypeIsPtr(d)) return d;
    return (d & ~(DT_PTR_MASK | DT_CONST_MASK)) | ((d & DT_PTR_MASK) - DT_PTR_STEP) | ((d & DT_CONST_MASK) >> 1 & DT_CONST_MASK);
}
inline const DataTypeInfo& symTypeInfo(Dtype d) { return symDataTypeTable[dtypeRowType(d)]; }

void symInitDataTypes();                           // from the option store
void symInitDataTypesFor(const SymTargetTypes& t);  // explicit target facts
int64_t symPointerSize();                           // 8 or 4 after init
Dtype symWcharType();
int64_t symWcharSize();

// Result type of a binary operation.
void symMaxType(Dtype d1, Symbol* s1, Dtype d2, Symbol* s2, Dtype* outDtype, Symbol** outSubtype);
Dtype symToSigned(Dtype d);
Dtype symToUnsigned(Dtype d);
int64_t symCalcLen(Dtype d, const Symbol* subtype);
int64_t symCalcDerefLen(Dtype d, const Symbol* subtype);
// The inner type seen through the outer type's pointer levels (ERR_TOO_MANY_PTR_LEVELS
// beyond 8 levels).
Dtype symAddPtrLevels(Dtype outer, Dtype inner);
int symIsStrType(Dtype d);
int symGetVaListKind(Dtype d, const Symbol* subtype);
int symDtypeHasCtor(Dtype d, const Symbol* subtype);
int symDtypeHasDefaultCtor(Dtype d, const Symbol* subtype);
int symDtypeHasDtor(Dtype d, const Symbol* subtype);
int symDtypeNeedsDtor(Dtype d, const Symbol* subtype);
int symDtypeIsPlain(Dtype d, const Symbol* subtype);
int symDtypeUsesFwdRef(Dtype d, const Symbol* subtype);
std::string symTypeToStr(Dtype d, const Symbol* subtype, int64_t length, bool showLength);
int symCheckConstCompat(Dtype target, Dtype source, const Symbol* targetSub, const Symbol* sourceSub, int mode,
                        int* outLevel);
int symCheckConstCompatDeep(Dtype target, Dtype source, const Symbol* targetSub, const Symbol* sourceSub, int mode,
                            int* outLevel, int* outWarning);
int symTypeMatchScore(Dtype paramDtype, const Symbol* paramSub, int mode, Dtype argDtype, const Symbol* argSub);
DataType symTypeCloser(DataType ref, DataType a, DataType b);
int symTypeCost(DataType t, DataType u);  // TypeCostMatrix, 0 outside 1..16

// Type and procedure facts the type arithmetic reads (sym_udt.cpp,
// sym_proc.cpp, sym_overload.cpp, sym_abi.cpp).
int symUdtHasCtor(const Symbol* udt);
int symUdtHasDefaultCtor(const Symbol* udt);
int symUdtHasDtor(const Symbol* udt);
int symUdtIsPlain(const Symbol* udt);
int symUdtBaseDistance(const Symbol* udt, const Symbol* base);
int symProcUsesFwdRef(const Symbol* proc);
// A positive score when proc2 may stand for proc1 (an override, or a
// procedure pointer for a prototype); 0 with *err set otherwise.
int symCompareOverride(const Symbol* proc1, const Symbol* proc2, int* err = nullptr);
std::string symProcSignatureText(const Symbol* proc);

// ---------------------------------------------------------------------------
// sym_core.cpp: symbol records, pools, lists, deletion and cloning
// ---------------------------------------------------------------------------

enum SymbolClass : int64_t {
    SYM_VAR = 1,
    SYM_CONST = 2,
    SYM_PROC = 3,
    SYM_PARAM = 4,
    SYM_DEFINE = 5,
    SYM_KEYWORD = 6,
    SYM_LABEL = 7,
    SYM_NAMESPACE = 8,
    SYM_ENUM = 9,
    SYM_STRUCT = 10,  // TYPE, UNION, CLASS
    SYM_CLASS = 11,   // tested only; never created
    SYM_FIELD = 12,
    SYM_TYPEDEF = 13,
    SYM_FWDREF = 14,
    SYM_SCOPE = 15,
    SYM_RESERVED = 16,
    SYM_NSIMPORT = 17,
};

enum SymAttrib : uint64_t {
    SYM_ATTRIB_SHARED = 0x1,
    SYM_ATTRIB_STATIC = 0x2,
    SYM_ATTRIB_DYNAMIC = 0x4,
    SYM_ATTRIB_COMMON = 0x8,
    SYM_ATTRIB_EXTERN = 0x10,
    SYM_ATTRIB_PUBLIC = 0x20,
    SYM_ATTRIB_PRIVATE = 0x40,
    SYM_ATTRIB_LOCAL = 0x80,
    SYM_ATTRIB_EXPORT = 0x100,
    SYM_ATTRIB_IMPORT = 0x200,
    SYM_ATTRIB_LITERAL = 0x400,
    SYM_ATTRIB_CONST = 0x800,
    SYM_ATTRIB_TEMP = 0x1000,
    SYM_ATTRIB_DESCRIPTOR = 0x2000,
    SYM_ATTRIB_PARAMVAR_BYDESC = 0x4000,
    SYM_ATTRIB_PARAMVAR_BYVAL = 0x8000,
    SYM_ATTRIB_PARAMVAR_BYREF = 0x10000,
    SYM_ATTRIB_FUNCRESULT = 0x20000,
    SYM_ATTRIB_REF = 0x40000,
    SYM_ATTRIB_INSTANCEPARAM = 0x80000,
    SYM_ATTRIB_SUFFIXED = 0x100000,
    SYM_ATTRIB_VIS_PRIVATE = 0x200000,
    SYM_ATTRIB_VIS_PROTECTED = 0x400000,
    SYM_ATTRIB_IMPLICIT = 0x800000,
};

// Bookkeeping bits; the meaning of a bit depends on the class.
enum SymStats : uint64_t {
    SYM_STATS_QUEUED = 0x2,  // used: referenced, called, accessed
    SYM_STATS_PROLOGDONE = 0x4,  // constructors: the prologue is already in place
    SYM_STATS_PROCDEFINED = 0x8,
    SYM_STATS_PARAMORRESULTVAR = 0x8,
    SYM_STATS_DECLARED = 0x8,  // variables of the tree layer: declaration emitted
    SYM_STATS_AUTOVAR = 0x10,
    SYM_STATS_RTLPROC = 0x20,
    SYM_STATS_ERRORRESULT = 0x40,  // procedures: the result is a runtime error code
    SYM_STATS_BODYCOMPLETE = 0x80,  // procedures
    SYM_STATS_RTTIVAR = 0x100,
    SYM_STATS_ALIASGIVEN = 0x200,
    SYM_STATS_VTABLEVAR = 0x400,
    SYM_STATS_INEXTERN = 0x800,
    SYM_STATS_PARAM_ANYINI = 0x800,  // array parameter declared = ANY
    SYM_STATS_ANYINI = 0x800,  // variables and fields declared = ANY: no default initialisation
    SYM_STATS_MAINPROC = 0x1000,
    SYM_STATS_MODLEVELPROC = 0x2000,
    SYM_STATS_PROCPTRPROTO = 0x4000,
    SYM_STATS_JUMPTB = 0x8000,
    SYM_STATS_MODCTOR = 0x10000,
    SYM_STATS_MODDTOR = 0x20000,
    SYM_STATS_UDTOPEN = 0x40000,
    SYM_STATS_ARGV = 0x80000,
    SYM_STATS_NOSIDEEFFECTS = 0x80000,  // run-time check procedures: calls count as free of side effects
    SYM_STATS_REPLACEABLE = 0x100000,
    SYM_STATS_TYPEDEF_LENGTH = 0x200000,
    SYM_STATS_HASVTABLE = 0x400000,
    SYM_STATS_GLOBALINSTANCE = 0x800000,  // variables: registered for construction or destruction
    SYM_STATS_IMPLBODIESDONE = 0x800000,  // types
    SYM_STATS_NOTREMOVABLE = 0x800000,    // #undef refuses the symbol
    SYM_STATS_INUNION = 0x1000000,        // fields
    SYM_STATS_WSTRALLOC = 0x1000000,      // wstring pointer variables
    SYM_STATS_EMITTED = 0x1000000,        // procedures
    SYM_STATS_STRETCHKEPT = 0x10000000,   // module level: kept when a stretch of its code was written out
};

// Procedure attribute bits of the pattrib word.
enum ProcAttrib : uint64_t {
    SYM_PATTRIB_OVERLOADED = 0x1,
    SYM_PATTRIB_METHOD = 0x2,
    SYM_PATTRIB_CONSTRUCTOR = 0x4,
    SYM_PATTRIB_DESTRUCTOR = 0x8,
    SYM_PATTRIB_OPERATOR = 0x10,
    SYM_PATTRIB_PROPERTY = 0x20,
    SYM_PATTRIB_STATIC = 0x40,
    SYM_PATTRIB_NAKED = 0x80,
    SYM_PATTRIB_VIRTUAL = 0x100,
    SYM_PATTRIB_ABSTRACT = 0x200,
    SYM_PATTRIB_SPECIAL = 0x400,
    SYM_PATTRIB_RETURNS_BYREF = 0x800,
    SYM_PATTRIB_DESTRUCTOR0 = 0x1000,
};

enum CallingConvention : int32_t {
    CALLCONV_DEFAULT = -1,
    CALLCONV_STDCALL = 1,
    CALLCONV_STDCALL_MS = 2,
    CALLCONV_CDECL = 3,
    CALLCONV_PASCAL = 4,
    CALLCONV_THISCALL = 5,
    CALLCONV_FASTCALL = 6,
};

// UdtFlags bits of a type's udtFlags word.
enum UdtFlags : uint32_t {
    UDT_UNION = 0x1,
    UDT_ANON = 0x2,
    UDT_HASPTRFIELD = 0x4,
    UDT_HASCTORFIELD = 0x8,
    UDT_HASDTORFIELD = 0x10,
    UDT_BYVALPARAM = 0x20,
    UDT_BYVALUSE = 0x40,
    UDT_PROPGET = 0x80,
    UDT_PROPSET = 0x100,
    UDT_IDXPROPGET = 0x200,
    UDT_IDXPROPSET = 0x400,
    UDT_KWDFIELD = 0x800,
    UDT_HASINITEDFIELD = 0x1000,
    UDT_HASANONUNION = 0x2000,
    UDT_HASSTATICVAR = 0x4000,
    UDT_HASBITFIELD = 0x8000,
    UDT_ZSTRING_LIKE = 0x20000,
    UDT_WSTRING_LIKE = 0x10000,
    UDT_HASNESTEDTYPES = 0x40000,
    UDT_VALIST_MASK = 0xf00000,
};

// Options of symNew.
enum : int {
    SYM_NEW_KEEPCASE = 0x1,
    SYM_NEW_PROCSCOPE = 0x2,
    SYM_NEW_HASHED = 0x20,
    SYM_NEW_NOCHECK = 0x80,
};

struct SymbolList {
    Symbol* owner;
    Symbol* head;
    Symbol* tail;
};

// A name table and its place in the scope hash list (innermost searched
// first). The table is allocated with the node and freed with it.
struct ScopeHashNode {
    Symbol* owner;
    HashTable* table;
    ScopeHashNode* outer;
    ScopeHashNode* inner;
};

struct ArrayDimension {
    int64_t lbound;
    int64_t ubound;
};
inline constexpr int64_t SYM_ELLIPSIS_BOUND = INT64_MIN;  // upper bound written as "..."

struct NamespaceExtension;
struct ImportItem;
struct ProcExtension;
struct UdtExtension;
struct FwdRefUser;

// Classes 1 (variable) and 12 (field).
struct SymVarPart {
    union {
        AstNode* initTree;     // initialiser; descriptor fill tree
        const void* litText;   // LITERAL: heap copy of the text (char or char16_t)
    };
    int64_t dimCount;  // 0 not an array, -1 count not known yet
    ArrayDimension* dims;
    int64_t diff;      // origin to first element, in bytes
    int64_t elements;  // 1 when not an array
    Symbol* descVar;
    Symbol* descType;
    Symbol* describes;
    int64_t blockSerial;
    // Written and read outside the symbol table core.
    int64_t bitPos;      // fields: first bit inside the unit
    int64_t bits;        // fields: bitfield width, 0 when none
    int64_t align;       // explicit alignment in bytes, 0 natural
    Symbol* prevData;    // DATA tables: the previously made one
};

struct SymConstPart {
    union {
        int64_t i;
        uint64_t u;
        double f;
        Symbol* lit;  // string constants: the literal variable
    } value;
};

using RtlCallbackFn = int (*)(Symbol* proc);

struct SymProcPart {
    SymbolList localList;
    int16_t paramCount;  // THIS included
    int16_t optParamCount;
    SymbolList paramList;
    int32_t callConv;  // CallingConvention
    Dtype realDtype;
    Symbol* realSubtype;
    int32_t returnMethod;
    RtlCallbackFn rtlCallback;
    int16_t minParams;
    int16_t maxParams;
    Symbol* nextOverload;
    ProcExtension* procExt;
    int32_t fpResultMode;  // 1 SSE register, 0 or 2 x87 stack
};

struct SymParamPart {
    int32_t paramMode;  // ParamMode
    Symbol* paramVar;
    AstNode* defaultExpr;
    int64_t descDims;
    Symbol* descType;
    int32_t paramReg;  // 0 stack, 1 or 2 register
};

using DefineTextFn = void* (*)();

// Class 5: the macro part, owned by the preprocessor.
struct SymDefinePart {
    int64_t paramCount;
    MacroParam* params;
    void* body;
    int64_t emptyParens;
    int64_t flags;
    void* textCallback;
    void* wtextCallback;
};

struct SymKeywordPart {
    int32_t tokenId;
    int32_t tokenClass;
};

struct SymLabelPart {
    Symbol* defScope;
    Symbol* defProc;  // the procedure that defines it
    int64_t defined;  // -1 defined, 0 referenced only
    int64_t blockSerial;
    uint8_t isGosubTarget;
    uint8_t reported;  // ERR_UNDEFINED_LABEL given once (the main procedure's labels are also the module's)
    uint8_t namedData;  // a DATA statement after it took its name for its table
    uint8_t forData;    // made by RESTORE, which may name a label of any procedure
    Symbol* dataTable;  // the DATA table that starts at the label, once RESTORE or DATA named it
    int64_t dataSerial;  // DATA tables of the module made before its definition
};

// Namespaces, enums and types begin with these three fields, so that any of
// them can import and be imported (sym->ns.memberList etc. reads them).
struct SymNamespacePart {
    SymbolList memberList;
    ScopeHashNode hashNode;
    NamespaceExtension* ext;
    int64_t closeCount;
    Symbol* lastMember;
};

struct SymEnumPart {
    SymbolList memberList;
    ScopeHashNode hashNode;
    NamespaceExtension* ext;
    int64_t elementCount;
    int64_t debugTypeNo;
};

struct SymUdtPart {
    SymbolList memberList;
    ScopeHashNode memberHash;
    NamespaceExtension* ext;
    Symbol* baseField;
    Symbol* anonParent;
    int64_t naturalAlign;
    int64_t unpaddedSize;
    uint32_t udtFlags;
    uint8_t bitPos;
    uint8_t packing;
    Dtype resultDtype;
    int64_t sysvPair;
    int64_t debugTypeNo;
    UdtExtension* udtExt;
};

struct SymFwdRefPart {
    FwdRefUser* users;  // newest first
};

struct SymScopePart {
    AstNode* scopeNode;
    SymbolList memberList;
    // Debug-information bookkeeping of the assembly back end.
    int64_t beginLine;
    int64_t endLine;
    Symbol* beginLabel;
    Symbol* endLabel;
};

struct SymImportPart {
    Symbol* importedNs;  // null once deactivated
    Symbol* prevImport;
    Symbol* nextImport;
    Symbol* importer;
    Symbol* prevImportedBy;
    Symbol* nextImportedBy;
};

struct Symbol {
    int64_t symClass;  // SymbolClass
    uint64_t attrib;   // SymAttrib
    uint64_t pattrib;  // ProcAttrib
    uint64_t stats;    // SymStats
    char* name;        // null for anonymous symbols
    char* alias;
    char* backendName;
    Dtype dtype;
    Symbol* subtype;
    uint16_t scope;
    int16_t mangling;
    int64_t length;
    int64_t offset;
    union {
        SymVarPart var;
        SymConstPart con;
        SymProcPart proc;
        SymParamPart param;
        SymDefinePart def;
        SymKeywordPart kwd;
        SymLabelPart lbl;
        SymNamespacePart ns;
        SymEnumPart enm;
        SymUdtPart udt;
        SymFwdRefPart fwd;
        SymScopePart scp;
        SymImportPart imp;
    };
    ScopeHashNode* hashNode;
    HashItem* hashItem;
    uint64_t nameHash;
    Symbol* prevNamesake;
    Symbol* nextNamesake;
    SymbolList* list;
    Symbol* parent;
    Symbol* prev;
    Symbol* next;
};
static_assert(std::is_trivially_copyable_v<Symbol>);

// How a function body gives its result (ProcExtension::bodyFlags): RETURN
// with a value, or assigning the function's name, FUNCTION or EXIT FUNCTION.
enum ProcBodyFlags : int64_t {
    SYM_BODY_RETURN = 0x1,
    SYM_BODY_ASSIGN = 0x2,
};

struct ProcExtension {
    Symbol* resultVar;
    int64_t paramOffset;
    int64_t localSize;
    int64_t maxLocalSize;
    int64_t startMark;
    int64_t endMark;
    const char* sourceFile;
    Symbol* savedErrHandler;
    Symbol* savedModName;
    Symbol* savedFuncName;
    int64_t opIndex;
    void* recordPool;
    int64_t bodyFlags;  // ProcBodyFlags
    int64_t blockSerial;
    int64_t ctorPriority;
    Symbol* helperVar;
    AstNode* pendingNode;
    int64_t vtableIndex;
    Symbol* overridden;
};

struct UdtExtension {
    Symbol* ctorHead;
    Symbol* defaultCtor;
    Symbol* copyCtor;
    Symbol* copyCtorConst;
    Symbol* dtorComplete;
    Symbol* dtorDeleting;
    Symbol* letFromT;
    Symbol* letFromConstT;
    Symbol* memberOps[28];
    int64_t vtableSlots;
    Symbol* vtableVar;
    Symbol* rttiVar;
    int64_t abstractCount;
};

// What symbol creation reads of the parse position. The parser and the tree
// layer keep these current; they start as module-level code.
struct SymContext {
    Symbol* currentProc;       // the procedure whose body is open
    Symbol* moduleProc;        // the module-level (entry) procedure
    int32_t scopeLevel;        // 0 outside procedures and blocks
    int16_t externMode;        // mangling of the innermost EXTERN block
    int64_t blockSerial;       // tree layer's block serial
    Symbol* currentScopeSym;   // innermost block scope, or the procedure
    Symbol* dataDescType;      // the DATA item record type
    Symbol* lastLabel;         // last label defined by the parser
};
// Read for nearly every name and statement: inline.
extern SymContext symContextState;
inline SymContext& symCtx() { return symContextState; }

// What a statement allowed only at module level outside every block gets
// where it stands: 0 there, else error 96 inside a module-level block or 61
// inside a procedure.
int32_t symOutsideModuleLevelError();

// Services of other subsystems that the symbol table calls; each sets its
// slots when it starts. A null slot means that subsystem is not there yet.
struct SymHooks {
    void (*deleteDefine)(Symbol* sym);            // preprocessor: a #define symbol
    void (*definesInit)(bool isMainModule);       // preprocessor: pools and predefined macros
    void (*definesEnd)();
    void (*contextInit)();                        // operator tables and context stack
    void (*contextEnd)();
    void (*procModuleInit)();                     // procedures: constructor and destructor lists
    void (*procModuleEnd)();
    void (*rttiInit)();                           // RTTI record type and OBJECT
    Symbol* (*cloneProcPtrProto)(Symbol* proc);
    // Tree layer: the initialiser that fills an array descriptor.
    AstNode* (*arrayDescTypeIni)(Symbol* descVar, Symbol* array);
    // Tree layer: retype the forward-referenced nodes of a default value.
    void (*resolveFwdRefInTree)(AstNode* tree, Symbol* fwd, Dtype dtype, Symbol* subtype);
    // Context stack: entering and leaving a type opened as a namespace.
    void (*pushContext)(Symbol* sym);
    void (*popContext)();
    // Back end: storage for a procedure temporary.
    void (*procAllocLocal)(Symbol* proc, Symbol* sym);
    // Tree layer: the declaration of a function's result variable, appended
    // to the body with its default initialisation.
    void (*addResultDecl)(Symbol* proc, Symbol* resultVar);
    // Tree layer: whether an integer argument may stand for a pointer
    // parameter (its pointer-conversion check, silent).
    bool (*intAsPointerOk)(Dtype paramDtype, const Symbol* paramSub, const AstNode* arg);
    // Tree layer: the body of an implicit member (kind SYM_IMPL_...), built
    // between procedure begin and end; called inside the type's context.
    void (*buildImplicitBody)(Symbol* udt, Symbol* proc, int kind);
    // Tree layer: initialisers of a type's RTTI and virtual-table variables.
    void (*buildRttiInit)(Symbol* udt, Symbol* rttiVar);
    void (*buildVtableInit)(Symbol* udt, Symbol* vtableVar);
};
extern SymHooks symHooks;

void symInit(bool isMainModule);
void symEnd();
bool symIsInitialised();

[[nodiscard]] Symbol* symNew(int options, Symbol* record, SymbolList* list, ScopeHashNode* hashNode, int64_t symClass,
                             std::string_view name, const char* alias, Dtype dtype, Symbol* subtype, uint64_t attrib,
                             uint64_t pattrib);
void symFree(Symbol* sym);
// A zero-filled record from the symbol pool, linked nowhere.
[[nodiscard]] Symbol* symAllocRecord();
void symFreeStorage(Symbol* sym);
void symListRemove(Symbol* sym);
void symDelete(Symbol* sym, bool keepDescriptor);
[[nodiscard]] Symbol* symClone(Symbol* sym);
void symDelGlobals();
void symDeleteList(SymbolList* list, bool unhashOnly);
void symForEachGlobal(int64_t symClass, void (*callback)(Symbol* sym));
std::string symDumpClassAndName(const Symbol* sym);
const char* symClassName(int64_t symClass);
void symSetType(Symbol* sym, Dtype dtype, Symbol* subtype);
void symRecalcLen(Symbol* sym);
void symRename(Symbol* sym, std::string_view name);

// The global namespace's record and the innermost open namespace or type,
// set only by symInit, symEnd and symSetCurrent.
extern Symbol symGlobalNs;
extern Symbol* symCurrentNs;
inline Symbol* symGlobalNamespace() { return &symGlobalNs; }
inline Symbol* symCurrentNamespace() { return symCurrentNs; }
SymbolList* symGlobalList();
SymbolList* symCurrentList();
ScopeHashNode* symCurrentHashNode();
// Entering and leaving namespace, type and procedure contexts; the full
// context stack comes with the type members. These set the three "current"
// pointers directly.
void symSetCurrent(Symbol* ns, SymbolList* list, ScopeHashNode* node);

// Name table of a namespace, type, enum or procedure owned by the node.
void symHashNodeInit(ScopeHashNode* node, Symbol* owner, int64_t buckets);
void symHashNodeEnd(ScopeHashNode* node);

// Class deletes and clones of the procedure and type modules.
void symDelProc(Symbol* proc);
void symDelUdt(Symbol* udt);
Symbol* symCloneUdt(Symbol* udt);
int64_t symCalcParamLen(Dtype dtype, const Symbol* subtype, int mode);
void symProcCalcRealResult(Symbol* proc);

// User-defined types (sym_udt.cpp): creation and field layout.
enum : int { SYM_UDT_INTERNALFIELD = 0x2000 };  // field not entered in the name table
[[nodiscard]] Symbol* symUdtBegin(SymbolList* list, ScopeHashNode* hash, Symbol* anonParent, std::string_view name,
                                  const char* alias, bool isUnion, int packing, bool openContext, uint64_t attrib,
                                  int options);
Symbol* symUdtAddField(Symbol* udt, std::string_view name, int64_t dimCount, const ArrayDimension* dims,
                       Dtype dtype, Symbol* subtype, int64_t length, int64_t bits, int options);
void symUdtEnd(Symbol* udt, bool closeContext);
Symbol* symUdtFirstField(const Symbol* udt);
Symbol* symUdtNextField(const Symbol* member);
int64_t symCalcTypeAlign(Dtype dtype, const Symbol* subtype);

// ---------------------------------------------------------------------------
// sym_hash.cpp: scope lookup, chains, name sharing, imports, access
// ---------------------------------------------------------------------------

struct SymbolChain {
    Symbol* sym;
    SymbolChain* next;
    int64_t imported;  // -1 when found through an import
};

// Laid out like a SymbolChain item at its start, so that a run of items of
// one name is a chain.
struct ImportItem {
    Symbol* sym;
    ImportItem* next;
    int64_t imported;
    ImportItem* prev;
    HashItem* item;
    ImportItem* nextInNamespace;
};

struct NamespaceExtension {
    Symbol* importsHead;
    Symbol* importsTail;
    Symbol* importedByHead;
    Symbol* importedByTail;
    int64_t activeCount;
    ImportItem* firstItem;
    ImportItem* lastItem;
};

void symHashPush(ScopeHashNode* node);
void symHashInsertOutside(ScopeHashNode* node, ScopeHashNode* newNode);
void symHashUnlink(ScopeHashNode* node);
bool symHashIsLinked(const ScopeHashNode* node);
// Links node just inside outer (outermost when outer is null).
void symHashInsertInside(ScopeHashNode* outer, ScopeHashNode* node);
ScopeHashNode* symHashInnermost();
void symHashModuleInit();
void symHashModuleEnd();

// The lexer's lookup: a keyword's token id and class, or the visible chain.
SymbolChain* symLookup(std::string_view name, int32_t* tokenId, int32_t* tokenClass);
// The same with the key already made: the name upper-cased (a-z only, no NUL)
// and its symHashKey.
SymbolChain* symLookupKey(std::string_view upperName, uint64_t hash, int32_t* tokenId, int32_t* tokenClass);
// The hash the scope tables file an upper-cased name under: h * 31 + byte.
constexpr uint64_t symHashStep(uint64_t h, unsigned char c) { return h * 31 + c; }
SymbolChain* symLookupAt(Symbol* ns, std::string_view name, bool keepCase, bool withImports);
Symbol* symLookupByNameAndClass(Symbol* ns, std::string_view name, int64_t symClass, bool keepCase,
                                bool withImports);
Symbol* symChainFindByClass(const SymbolChain* chain, int64_t symClass);
Symbol* symChainFindVarByType(const SymbolChain* chain, Dtype dtype);
Symbol* symChainFindVarBySuffix(const SymbolChain* chain, Dtype dtype);
Symbol* symChainFindByClassAndType(const SymbolChain* chain, int64_t symClass, Dtype dtype);
SymbolChain* symNewChainItem(Symbol* sym);
// Frees the chain items handed out long ago, once no statement that looked
// them up is still being read: only the tokens read ahead hold items then.
void symReleaseOldChains();
int symCanShareName(const Symbol* head, const Symbol* newSym);
void symHashRemove(Symbol* sym);
void symImportAddMembers(Symbol* ns, Symbol* first);
void symImportRemoveMembers(Symbol* ns);
int symVarIsVisible(const Symbol* var);
int symIsInsideUdt(Dtype dtype, const Symbol* udt, const Symbol* context);
int symCheckAccess(const Symbol* member);
int symCheckAccessInScope(const Symbol* member);
std::string symGetNamespacePrefix(const Symbol* sym);
// Upper-cases ASCII letters only; other bytes are kept.
std::string symUcase(std::string_view name);

// ---------------------------------------------------------------------------
// sym_ns.cpp: namespaces and USING
// ---------------------------------------------------------------------------

[[nodiscard]] Symbol* symAddNamespaceSymbol(std::string_view name, const char* alias);
void symDelNamespaceContents(Symbol* ns, bool freeTable);
void symDelNamespace(Symbol* ns);
int symImportNamespace(Symbol* ns);
int symNamespaceImport(Symbol* ns, Symbol* importer);
[[nodiscard]] Symbol* symNewImportRecord(Symbol* importer);
void symDelImport(Symbol* record, bool keepRecord);
void symReimportNamespace(Symbol* ns);
void symNsActivate(Symbol* ns);
void symNsDeactivate(Symbol* ns);
int symNsEncloses(const Symbol* ns, const Symbol* other);
int symNsImportsAlready(const Symbol* ns, const Symbol* importer);
NamespaceExtension* symNsGetExt(Symbol* ns);
void symNsLinkImport(Symbol* importer, Symbol* record);
void symNsUnlinkImport(Symbol* importer, Symbol* record);
void symNsLinkImportedBy(Symbol* ns, Symbol* record);
void symNsUnlinkImportedBy(Symbol* ns, Symbol* record);
void symNsDropImporters(Symbol* ns);
void symNsModuleInit();
void symNsModuleEnd();

// ---------------------------------------------------------------------------
// sym_const.cpp: constants and literal symbols
// ---------------------------------------------------------------------------

[[nodiscard]] Symbol* symAddConst(std::string_view name, Dtype dtype, Symbol* subtype, uint64_t value,
                                  uint64_t attrib);
[[nodiscard]] Symbol* symAddConstChecked(std::string_view name, Dtype dtype, Symbol* subtype, uint64_t value,
                                         uint64_t attrib);
void symDelConst(Symbol* sym);
Symbol* symCloneConst(Symbol* sym);
std::string symConstToStr(const Symbol* sym);
// Static literal variables, shared by equal texts.
Symbol* symAllocStrConst(std::string_view text, int64_t count);
Symbol* symAllocWstrConst(std::u16string_view text, int64_t count);
Symbol* symAllocIntConstHex(uint64_t value, Dtype dtype);
Symbol* symAllocFloatConst(double value, Dtype dtype);
Symbol* symAllocNumLit(std::string_view text, Dtype dtype);
std::string symStrLitToSource(const Symbol* lit);
std::u16string symStrLitToSourceW(const Symbol* lit);

// ---------------------------------------------------------------------------
// sym_var.cpp: variables, arrays, descriptors and temporaries
// ---------------------------------------------------------------------------

enum : int {
    SYM_VAR_KEEPCASE = 0x1,
    SYM_VAR_PROCLEVEL = 0x2,
    SYM_VAR_GLOBALNS = 0x8,
    SYM_VAR_NOCHECK = 0x80,
};

// Offsets inside array descriptors and their dimension rows.
struct SymArrayLayout {
    Symbol* dimRowType;  // __ZQ_ARRAYDIMTB$
    int64_t dataOffset;
    int64_t ptrOffset;
    int64_t sizeOffset;
    int64_t elementLenOffset;
    int64_t dimensionsOffset;
    int64_t flagsOffset;
    int64_t dimTbOffset;
    int64_t rowElementsOffset;
    int64_t rowLboundOffset;
    int64_t rowUboundOffset;
    int64_t rowSize;
};
const SymArrayLayout& symArrayLayout();
void symArrayModuleInit();
void symArrayModuleEnd();

[[nodiscard]] Symbol* symAddVariable(std::string_view name, const char* alias, Dtype dtype, Symbol* subtype,
                                     int64_t length, int64_t dimCount, const ArrayDimension* dims,
                                     uint64_t attrib, int options);
Symbol* symAddTempVar(Dtype dtype, Symbol* subtype);
Symbol* symAddAutoVar(Dtype dtype, Symbol* subtype, int options);
Symbol* symAddProcTempVar(Dtype dtype);
void symVarSetDims(Symbol* var, int64_t count, const ArrayDimension* dims);
void symSetArrayDims(Symbol* var, int64_t count, const ArrayDimension* dims);
void symSetArrayDimElements(Symbol* var, int64_t index, int64_t elements);
void symCheckDimCount(Symbol* var, int64_t count);
int symArrayHasUnknownBound(const Symbol* var);
void symVarAddDescriptor(Symbol* var);
Symbol* symAddArrayDescVar(Symbol* var);
Symbol* symGetDescType(int64_t dimCount, Dtype dtype, Symbol* subtype);
void symDescTypeGetElement(const Symbol* descType, Dtype* dtype, Symbol** subtype);
int64_t symDescTypeGetDimCount(const Symbol* descType);
int64_t symCalcArrayElements(const Symbol* var, int64_t fromDim);
int symCheckArraySize(int64_t count, const ArrayDimension* dims, int64_t elementLength, bool warnOnStack);
int64_t symGetVarTotalSize(const Symbol* var);
void symGetStorageType(const Symbol* var, Dtype* dtype, Symbol** subtype);
int symVarNeedsCleanup(const Symbol* var);
int symVarNeedsDtor(const Symbol* var);
int symIsArray(const Symbol* sym);
int symHasCtor(const Symbol* sym);
int symHasDefaultCtor(const Symbol* sym);
int symHasDtor(const Symbol* sym);
int symIsDataDescType(const Symbol* sym);
void symDelVar(Symbol* var, bool keepDescriptor);
Symbol* symCloneVar(Symbol* var);
// The real parameter type of a parameter variable, by passing mode.
void symParamGetRealType(Dtype dtype, Symbol* subtype, int mode, Symbol* descType, Dtype* outDtype,
                         Symbol** outSubtype);

// ---------------------------------------------------------------------------
// sym_misc.cpp: enums, labels, block scopes, aliases, forward refs, DEF letters
// ---------------------------------------------------------------------------

struct FwdRefUser {
    Symbol* sym;
    FwdRefUser* next;
};

enum : int {
    SYM_LABEL_DEFINE = 0x4,
    SYM_LABEL_GLOBAL = 0x8,
    SYM_LABEL_AUTONAME = 0x40,
};

[[nodiscard]] Symbol* symAddEnum(std::string_view name, const char* alias, uint64_t attrib, bool withTable);
Symbol* symAddEnumElement(Symbol* enm, std::string_view name, int64_t value, uint64_t attrib);
void symDelEnum(Symbol* enm);
Symbol* symEnumFirstConst(const Symbol* enm);
Symbol* symNextConst(const Symbol* sym);
Symbol* symLookupOrAddLabel(std::string_view name, int flags);
Symbol* symAddLabelAnon();
void symDelLabel(Symbol* label);
int symCheckUndefinedLabels(Symbol* first);
Symbol* symAddBlockScope(AstNode* treeNode);
void symDelBlockScope(Symbol* scope);
void symDelScopeContents(Symbol* scope);
[[nodiscard]] Symbol* symAddTypeAlias(std::string_view name, Dtype dtype, Symbol* subtype, int64_t length);
[[nodiscard]] Symbol* symAddForwardRef(std::string_view name);
void symFwdRefAddUser(Symbol* fwd, Symbol* sym);
void symFwdRefRemoveUser(Symbol* fwd, Symbol* sym);
void symFwdRefResolveByName(Symbol* newSym);
void symFwdRefResolve(Symbol* fwd, Symbol* target);
void symFwdRefUserResolve(Symbol* user, Dtype dtype, Symbol* subtype);
void symFwdRefModuleInit();
void symFwdRefModuleEnd();
int64_t symFwdRefPendingCount();
Dtype symGetDefType(std::string_view name);
void symSetDefType(int fromChar, int toChar, Dtype dtype);
void symResetDefTypes();

// ---------------------------------------------------------------------------
// sym_name.cpp: automatic names and type codes
// ---------------------------------------------------------------------------

void symNameModuleInit();
void symNameModuleEnd();
const char* symNewTempName(int forceHex);
const char* symNewLabelName();
const char* symNewLPName();
// Appends the mangled form of a type to text.
void symMangleTypeInto(std::string& text, Dtype dtype, const Symbol* subtype, int flags);

// ---------------------------------------------------------------------------
// sym_keyword.cpp: the keyword table and the built-in definitions
// ---------------------------------------------------------------------------

// A token id: a character code 0..255 (a number literal uses its DataType,
// told apart by TC_NUMBER), a keyword id below, TK_NAME, or one of the
// lexer's own TK_ values (lex/lex.h).
using TokenId = int32_t;

// A name that is no keyword: what the lookup gives the lexer for it.
inline constexpr TokenId TK_NAME = 265;

enum TokenClass : int32_t {
    TC_NAME = 0,
    TC_KEYWORD = 1,
    TC_BUILTINKW = 2,
    TC_NUMBER = 3,
    TC_STRING = 4,
    TC_OPERATOR = 5,
    TC_DELIMITER = 6,
    TC_UNKNOWN = 7,
};

enum : uint32_t {
    KWD_QB_UNDERSCORE = 1,  // spelled with "__" in the qb dialect
    KWD_HAS_DOLLAR = 2,     // also has a "$" form
    KWD_QB_ONLY = 4,
};

struct KeywordDef {
    const char* name;  // upper case; null ends the table
    int32_t id;        // TokenId
    int32_t tokenClass;  // TokenClass: 1 keyword, 2 built-in, 5 operator
    uint32_t flags;
};
inline constexpr int SYM_KEYWORD_SLOTS = 263;
extern const std::array<KeywordDef, SYM_KEYWORD_SLOTS> symKeywordTable;

// The keyword ids, one constant per table row.
#define SYM_KEYWORD_ROW(tk, name, id, tokenClass, flags) inline constexpr TokenId tk = id;
#include "symbols/sym_keywords.def"

void symDefineKeywords();
[[nodiscard]] Symbol* symAddKeywordSymbol(std::string_view name, int32_t id, int32_t tokenClass,
                                          ScopeHashNode* hashNode, Dtype dtype, uint64_t attrib);
const char* symKeywordName(int32_t id);
void symDefineBoolConsts();
void symDefineVaListType();

// ---------------------------------------------------------------------------
// sym_proc.cpp: procedures, parameters, overload chains, module ctor lists
// ---------------------------------------------------------------------------

// Operator numbers the symbol table itself tests (the tree layer's numbering).
inline constexpr int SYM_OP_LET = 0;
inline constexpr int SYM_OP_CAST = 27;

// Options of symAddProcDecl and its relatives.
enum : int {
    SYM_PROC_KEEPCASE = 0x1,
    SYM_PROC_DEFINITION = 0x4,
    SYM_PROC_RTL = 0x10,
    SYM_PROC_NOCHECK = 0x80,
};

struct CallArg {
    AstNode* expr;  // null for an omitted argument
    int32_t mode;   // ParamMode asked for by the caller, -1 the declared one
    CallArg* next;
};

struct CallArgList {
    CallArg* head;
    CallArg* tail;
    int32_t count;
};

void symProcModuleInit();
void symProcModuleEnd();

// A free-standing procedure record; parameters are added to it, and it
// becomes the procedure itself when it is added.
[[nodiscard]] Symbol* symNewProcHeader(std::string_view name);
Symbol* symAddParameter(Symbol* proc, std::string_view name, Dtype dtype, Symbol* subtype, int64_t descDims, int mode,
                        uint64_t attrib);
void symParamSetDefault(Symbol* proc, Symbol* param, AstNode* expr);
Symbol* symAddThisParam(Symbol* udt, Symbol* proc);
// These return null when the declaration clashes; the caller reports it.
[[nodiscard]] Symbol* symAddProcDecl(Symbol* header, std::string_view name, const char* alias, Dtype dtype,
                                     Symbol* subtype, uint64_t attrib, uint64_t pattrib, int callConv, int options);
[[nodiscard]] Symbol* symAddOperatorDecl(Symbol* header, int opIndex, const char* alias, Dtype dtype,
                                         Symbol* subtype, uint64_t attrib, uint64_t pattrib, int callConv,
                                         int options);
[[nodiscard]] Symbol* symAddSpecialProc(Symbol* header, const char* alias, uint64_t attrib, uint64_t pattrib,
                                        int callConv, int options);
// The creator behind the three above and symAddProcPtrType.
[[nodiscard]] Symbol* symAddProcCore(Symbol* header, Symbol* owner, SymbolList* list, ScopeHashNode* hash,
                                     std::string_view name, const char* alias, Dtype dtype, Symbol* subtype,
                                     uint64_t attrib, uint64_t pattrib, int callConv, int options);
void symQueueModuleCtor(Symbol* proc);
void symQueueModuleDtor(Symbol* proc);
// Queued module constructors and destructors, in queue order.
std::span<Symbol* const> symModuleCtors();
std::span<Symbol* const> symModuleDtors();

Symbol* symAddParamVar(Symbol* param);
Symbol* symAddHiddenResultParamVar(Symbol* proc);
Symbol* symAddResultVar(Symbol* proc);

ProcExtension* symProcGetExtension(Symbol* proc);
Symbol* symProcGetResultVar(const Symbol* proc);
int64_t symProcGetVtableIndex(const Symbol* proc);
void symProcSetVtableIndex(Symbol* proc, int64_t index);
Symbol* symProcGetOverridden(const Symbol* proc);
int symIsOverloadOf(const Symbol* p, const Symbol* proc);
int symProcCanOverload(const Symbol* proc);
// Parameter count without the hidden THIS.
int symProcParamCountNoThis(const Symbol* proc);
Symbol* symProcFirstParamNoThis(const Symbol* proc);
int symProcIsGetter(const Symbol* proc);
Symbol* symFindOverloadBySig(Symbol* chain, const Symbol* header, bool getterWanted);
Symbol* symFindOpOverloadBySig(int opIndex, Symbol* chain, const Symbol* header);
Symbol* symFindDeclaredOverload(Symbol* proc, const Symbol* header);

CallArg* symArgListAdd(LinkedList* pool, CallArgList* list, bool atHead);
void symArgListFree(LinkedList* pool, CallArgList* list);


// ---------------------------------------------------------------------------
// sym_abi.cpp: procedure ABI facts, procedure-pointer prototypes, texts
// ---------------------------------------------------------------------------

[[nodiscard]] Symbol* symAddProcPtrType(Symbol* header, Dtype dtype, Symbol* subtype, uint64_t attrib,
                                        uint64_t pattrib, int callConv);
Symbol* symCloneProcPtrProto(Symbol* proc);
void symParamGetRealTypeOf(const Symbol* param, Dtype* outDtype, Symbol** outSubtype);
int symDefaultParamMode(Dtype dtype);
int64_t symCalcProcParamsLen(const Symbol* proc);
// Whether a procedure of this calling convention removes its stack arguments.
bool symCalleePopsArgs(int callConv);
int64_t symCalcProcCalleePopLen(const Symbol* proc);
int symProcReturnsViaHiddenPtr(const Symbol* proc);
void symAssignRegParams(Symbol* proc);
const char* symProcGetFullName(const Symbol* proc);
std::string symProcFullSignatureText(const Symbol* proc);

// ---------------------------------------------------------------------------
// sym_overload.cpp: overload resolution, operator lookup, override checks
// ---------------------------------------------------------------------------

enum : int {
    SYM_OVL_GETTER = 0x1,
    SYM_OVL_OPERATOR = 0x2,
    SYM_OVL_EXACT = 0x4,
    SYM_OVL_SILENT = 0x8,
    SYM_OVL_NOCTOR = 0x10,
    SYM_OVL_NOCAST = 0x20,
};

Symbol* symFindBestOverload(Symbol* chain, int n, const CallArgList* args, int* err, int flags);
Symbol* symFindBinaryOpOverload(int opIndex, const AstNode* left, const AstNode* right, int* err);
Symbol* symFindUnaryOpOverload(int opIndex, const AstNode* operand, int* err);
Symbol* symFindSelfOpOverload(int opIndex, const AstNode* left, const AstNode* right, int* err);
Symbol* symFindUdtUnaryMemberOp(int opIndex, const AstNode* operand, int* err);
Symbol* symFindCastOverload(Dtype wantedDtype, Symbol* wantedSubtype, const AstNode* expr, int* err, int flags);
Symbol* symFindCtorForArg(Symbol* udt, const AstNode* expr, int mode, int* err, int flags);
int symCheckOverride(Symbol* method, bool isImplicit);
// One argument against one parameter; 0 when it does not fit.
int symArgScore(const Symbol* param, const AstNode* arg, int mode, int flags);
int symScalarScore(Dtype p, const Symbol* psub, Dtype a, const Symbol* asub, const AstNode* arg, int mode);

// ---------------------------------------------------------------------------
// sym_udt.cpp (continued): bases, nested types, result classes
// ---------------------------------------------------------------------------

void symUdtAddBase(Symbol* udt, Symbol* base);
void symUdtInsertNested(Symbol* parent, Symbol* nested);
Symbol* symUdtNextLayoutField(const Symbol* field);
int symBitfieldFits(const Symbol* udt, Dtype dtype, int64_t length, int64_t bits);
int64_t symUdtClassifyRegs(const Symbol* udt);
Dtype symUdtCalcResultClass(Symbol* udt);
// System V x86-64 classes of a record's eightbytes (classes[1] is SYSV_NONE
// for a record of up to 8 bytes); false when the record travels in memory.
enum SysvClass : int { SYSV_NONE = 0, SYSV_INTEGER = 1, SYSV_SSE = 2 };
bool symUdtSysvClassify(const Symbol* udt, int classes[2]);
// A 64-bit x86 target of the System V convention.
bool symTargetIsSysv64();

// ---------------------------------------------------------------------------
// sym_member.cpp: special members, operator tables, context stack, vtables, RTTI
// ---------------------------------------------------------------------------

inline constexpr int SYM_MEMBER_OPS = 28;   // operator numbers 0..27 are members
inline constexpr int SYM_GLOBAL_OPS = 121;  // one chain per operator number

// The implicit members made at the end of a type.
struct ImplicitMembers {
    Symbol* defaultCtor;
    Symbol* dtor;
    Symbol* dtorDeleting;
    Symbol* copyCtor;
    Symbol* copyCtorConst;
    Symbol* let;
};

// Kinds handed to symHooks.buildImplicitBody.
enum : int {
    SYM_IMPL_DEFCTOR = 0,
    SYM_IMPL_LET = 1,
    SYM_IMPL_COPYCTORCONST = 2,
    SYM_IMPL_COPYCTOR = 3,
    SYM_IMPL_DTOR = 4,
    SYM_IMPL_DTORDELETING = 5,
};

void symOpTablesInit();
void symOpTablesEnd();
void symDefineRttiAndObject();
Symbol* symRttiType();   // "zq_RTTI$"
Symbol* symObjectType();  // OBJECT

UdtExtension* symUdtGetExtension(Symbol* udt);
Symbol* symUdtGetCtorHead(const Symbol* udt);
Symbol* symUdtGetDefaultCtor(const Symbol* udt);
Symbol* symUdtGetDtor(const Symbol* udt);
Symbol* symUdtGetDtorDeleting(const Symbol* udt);
Symbol* symUdtGetCopyCtor(const Symbol* udt);
int64_t symUdtGetAbstractCount(const Symbol* udt);
int symUdtHasLetOp(const Symbol* udt);
void symUdtSetCtorHead(Symbol* udt, Symbol* ctor);
void symUdtSetDtor(Symbol* udt, Symbol* dtor);
void symUdtSetDtorDeleting(Symbol* udt, Symbol* dtor);
void symUdtRecordCtor(Symbol* udt, Symbol* ctor);
void symUdtRecordLet(Symbol* udt, Symbol* let);
int64_t symUdtNewVtableSlot(Symbol* udt);

Symbol* symGetOpOverloads(Symbol* owner, int opIndex);
void symSetOpOverloads(Symbol* owner, Symbol* proc);

void symPushContext(Symbol* sym, bool withParents);
void symPopContext(bool withParents);
int64_t symContextDepth();

void symUdtAddImplicitMembers(ImplicitMembers* record, Symbol* udt, int callConv);
void symUdtBuildImplicitBodies(ImplicitMembers* record, Symbol* udt);
Symbol* symUdtAddImplicitMember(Symbol* udt, int opIndex, Dtype rhsDtype, bool withRhs, uint64_t attrib,
                                uint64_t pattrib, int callConv);

// ---------------------------------------------------------------------------
// sym_name.cpp (continued): back-end names
// ---------------------------------------------------------------------------

const char* symGetBackendName(Symbol* sym);
std::string symGetDebugInfoName(Symbol* sym);
int symUsesUnderscorePrefix();
// Whether a lower-case name is an x86 register name or operand word of the
// assembler (Intel syntax).
bool symIsAsmRegisterWord(std::string_view lowerName);
// Whether a plain name would read as the assembler's own word in the output
// (x86 in Intel syntax, names without a leading "_"): such a symbol takes a
// "$" after its name.
bool symNameClashesWithAsmWord(std::string_view name);

// ---------------------------------------------------------------------------
// sym_mangle.cpp: mangled names
// ---------------------------------------------------------------------------

void symMangleModuleInit();
void symMangleModuleEnd();
void symMangleResetSubst();
// The type's code with substitutions of its own, leaving those of a name
// being mangled around it untouched: the same type always reads the same.
void symMangleTypeIsolated(std::string& text, Dtype dtype, const Symbol* subtype);
int symIsMangled(const Symbol* sym);
void symMangleNestedPrefix(std::string& text, const Symbol* owner, bool registerSubst, bool constMethod);
void symMangleSourceName(std::string& text, const Symbol* sym);
void symMangleParamList(std::string& text, const Symbol* proc, bool skipThis);
const char* symMangleOperatorName(const Symbol* proc);
// The owner (namespace or type) a symbol was declared in; null for none.
Symbol* symOwnerOf(const Symbol* sym);
