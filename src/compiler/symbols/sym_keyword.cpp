// The keyword table of every dialect and the built-in definitions made when
// the symbol table starts: keyword symbols (so that the lexer's one lookup
// gives a keyword's token id and class), FALSE and TRUE, and cva_list.
#include "symbols/sym.h"

#include <string>

#include "base/cfg.h"

// Rows in table order; the slots after the last row are empty.
const std::array<KeywordDef, SYM_KEYWORD_SLOTS> symKeywordTable = {{
    {"AND", 288, 5, 0},
    {"OR", 289, 5, 0},
    {"ANDALSO", 290, 5, 0},
    {"ORELSE", 291, 5, 0},
    {"XOR", 292, 5, 0},
    {"EQV", 293, 5, 0},
    {"IMP", 294, 5, 0},
    {"NOT", 295, 5, 0},
    {"MOD", 296, 5, 0},
    {"SHL", 297, 5, 1},
    {"SHR", 298, 5, 1},
    {"NEW", 389, 5, 1},
    {"DELETE", 390, 5, 1},
    {"REM", 260, 1, 0},
    {"DIM", 308, 1, 0},
    {"ABS", 448, 1, 0},
    {"SGN", 449, 1, 0},
    {"FIX", 450, 1, 0},
    {"FRAC", 451, 1, 1},
    {"INT", 461, 1, 0},
    {"STATIC", 307, 1, 0},
    {"SHARED", 312, 1, 0},
    {"BOOLEAN", 356, 1, 1},
    {"BYTE", 357, 1, 1},
    {"UBYTE", 358, 1, 1},
    {"SHORT", 359, 1, 1},
    {"USHORT", 360, 1, 1},
    {"INTEGER", 361, 1, 0},
    {"UINTEGER", 362, 1, 1},
    {"LONG", 363, 1, 0},
    {"ULONG", 364, 1, 1},
    {"LONGINT", 365, 1, 1},
    {"ULONGINT", 366, 1, 1},
    {"SINGLE", 367, 1, 0},
    {"DOUBLE", 368, 1, 0},
    {"STRING", 369, 1, 2},
    {"ZSTRING", 370, 1, 1},
    {"WSTRING", 371, 1, 1},
    {"UNSIGNED", 375, 1, 1},
    {"ANY", 372, 1, 0},
    {"PTR", 373, 1, 1},
    {"POINTER", 374, 1, 1},
    {"TYPEOF", 377, 1, 1},
    {"WHILE", 273, 1, 0},
    {"UNTIL", 274, 1, 0},
    {"WEND", 275, 1, 0},
    {"CONTINUE", 276, 1, 1},
    {"CBOOL", 401, 1, 1},
    {"CBYTE", 402, 1, 1},
    {"CSHORT", 404, 1, 1},
    {"CINT", 406, 1, 0},
    {"CLNG", 408, 1, 0},
    {"CLNGINT", 410, 1, 1},
    {"CUBYTE", 403, 1, 1},
    {"CUSHORT", 405, 1, 1},
    {"CUINT", 407, 1, 1},
    {"CULNG", 409, 1, 1},
    {"CULNGINT", 411, 1, 1},
    {"CSNG", 412, 1, 0},
    {"CDBL", 413, 1, 0},
    {"CSIGN", 414, 1, 1},
    {"CUNSG", 415, 1, 1},
    {"CPTR", 416, 1, 1},
    {"CAST", 417, 1, 1},
    {"CALL", 395, 1, 0},
    {"BYVAL", 319, 1, 0},
    {"BYREF", 320, 1, 0},
    {"AS", 376, 1, 0},
    {"DECLARE", 334, 1, 0},
    {"GOTO", 393, 1, 0},
    {"CONST", 335, 1, 0},
    {"FOR", 281, 1, 0},
    {"STEP", 282, 1, 0},
    {"NEXT", 283, 1, 0},
    {"TO", 284, 1, 0},
    {"TYPE", 336, 1, 0},
    {"UNION", 337, 1, 1},
    {"END", 340, 1, 0},
    {"SUB", 345, 1, 0},
    {"FUNCTION", 346, 1, 0},
    {"CDECL", 382, 1, 0},
    {"STDCALL", 383, 1, 0},
    {"__THISCALL", 384, 1, 0},
    {"__FASTCALL", 385, 1, 0},
    {"PASCAL", 381, 1, 0},
    {"ALIAS", 386, 1, 0},
    {"LIB", 387, 1, 0},
    {"LET", 391, 1, 0},
    {"EXIT", 277, 1, 0},
    {"DO", 278, 1, 0},
    {"LOOP", 279, 1, 0},
    {"RETURN", 392, 1, 0},
    {"IF", 266, 1, 0},
    {"THEN", 267, 1, 0},
    {"ELSE", 268, 1, 0},
    {"ELSEIF", 269, 1, 0},
    {"ENDIF", 314, 1, 0},
    {"SELECT", 270, 1, 0},
    {"CASE", 271, 1, 0},
    {"IS", 272, 1, 0},
    {"USING", 287, 1, 0},
    {"LEN", 465, 2, 0},
    {"PEEK", 467, 1, 0},
    {"POKE", 468, 1, 0},
    {"SWAP", 469, 1, 0},
    {"COMMON", 311, 1, 0},
    {"ENUM", 338, 1, 0},
    {"ASM", 344, 1, 1},
    {"EXTERN", 306, 1, 1},
    {"WITH", 280, 1, 1},
    {"SCOPE", 285, 1, 1},
    {"PUBLIC", 378, 1, 1},
    {"PRIVATE", 379, 1, 1},
    {"PROTECTED", 380, 1, 1},
    {"PROCPTR", 398, 1, 1},
    {"NAMESPACE", 286, 1, 1},
    {"EXPORT", 341, 1, 1},
    {"IMPORT", 342, 1, 1},
    {"OVERLOAD", 388, 1, 1},
    {"CONSTRUCTOR", 347, 1, 1},
    {"DESTRUCTOR", 348, 1, 1},
    {"OPERATOR", 349, 1, 1},
    {"PROPERTY", 350, 1, 1},
    {"CLASS", 339, 1, 1},
    {"EXTENDS", 351, 1, 1},
    {"IMPLEMENTS", 352, 1, 1},
    {"BASE", 353, 1, 1},
    {"VIRTUAL", 354, 1, 1},
    {"ABSTRACT", 355, 1, 1},
    {"VAR", 309, 1, 1},
    {"IIF", 503, 1, 1},
    {"VA_FIRST", 497, 1, 1},
    {"DATA", 447, 2, 0},
    {"FIELD", 493, 2, 0},
    {"LOCAL", 500, 2, 0},
    {"DEFINED", 315, 2, 0},
    {"SIZEOF", 466, 2, 1},
    {"STRPTR", 397, 2, 0},
    {"VARPTR", 396, 2, 0},
    {"DYNAMIC", 317, 2, 0},
    {"INCLUDE", 316, 2, 0},
    {"GOSUB", 394, 2, 0},
    {"DEFBYTE", 321, 2, 1},
    {"DEFUBYTE", 322, 2, 1},
    {"DEFSHORT", 323, 2, 1},
    {"DEFUSHORT", 324, 2, 1},
    {"DEFINT", 325, 2, 0},
    {"DEFUINT", 326, 2, 1},
    {"DEFLNG", 327, 2, 0},
    {"DEFULNG", 328, 2, 1},
    {"DEFLONGINT", 329, 2, 1},
    {"DEFULONGINT", 330, 2, 1},
    {"DEFSNG", 331, 2, 0},
    {"DEFDBL", 332, 2, 0},
    {"DEFSTR", 333, 2, 0},
    {"OPTION", 343, 2, 0},
    {"EXPLICIT", 318, 2, 1},
    {"SADD", 399, 2, 0},
    {"ON", 498, 2, 0},
    {"ERROR", 499, 2, 0},
    {"SIN", 452, 2, 0},
    {"ASIN", 453, 2, 1},
    {"COS", 454, 2, 0},
    {"ACOS", 455, 2, 1},
    {"TAN", 456, 2, 0},
    {"ATN", 457, 2, 0},
    {"SQR", 458, 2, 0},
    {"LOG", 459, 2, 0},
    {"EXP", 460, 2, 0},
    {"ATAN2", 462, 2, 1},
    {"RESUME", 502, 2, 0},
    {"ERR", 501, 2, 0},
    {"REDIM", 310, 2, 0},
    {"ERASE", 494, 2, 0},
    {"LBOUND", 495, 2, 0},
    {"UBOUND", 496, 2, 0},
    {"STR", 423, 2, 2},
    {"CVD", 424, 2, 0},
    {"CVS", 425, 2, 0},
    {"CVI", 426, 2, 0},
    {"CVL", 427, 2, 0},
    {"CVSHORT", 428, 2, 1},
    {"CVLONGINT", 429, 2, 1},
    {"MKD", 430, 2, 2},
    {"MKS", 431, 2, 2},
    {"MKI", 432, 2, 2},
    {"MKL", 433, 2, 2},
    {"MKSHORT", 434, 2, 1},
    {"MKLONGINT", 435, 2, 1},
    {"WSTR", 436, 2, 1},
    {"MID", 437, 2, 2},
    {"INSTR", 438, 2, 0},
    {"INSTRREV", 439, 2, 1},
    {"TRIM", 440, 2, 1},
    {"RTRIM", 441, 2, 2},
    {"LTRIM", 442, 2, 2},
    {"LCASE", 443, 2, 2},
    {"UCASE", 444, 2, 2},
    {"RESTORE", 445, 2, 0},
    {"READ", 446, 2, 0},
    {"PRINT", 463, 2, 0},
    {"LPRINT", 464, 2, 0},
    {"OPEN", 470, 2, 0},
    {"CLOSE", 471, 2, 0},
    {"SEEK", 472, 2, 0},
    {"PUT", 473, 2, 0},
    {"GET", 474, 2, 0},
    {"ACCESS", 475, 2, 0},
    {"WRITE", 476, 2, 0},
    {"LOCK", 477, 2, 0},
    {"INPUT", 478, 2, 0},
    {"WINPUT", 479, 2, 1},
    {"OUTPUT", 480, 2, 0},
    {"BINARY", 481, 2, 0},
    {"RANDOM", 482, 2, 0},
    {"APPEND", 483, 2, 0},
    {"ENCODING", 484, 2, 1},
    {"NAME", 485, 2, 0},
    {"WIDTH", 491, 2, 0},
    {"COLOR", 492, 2, 0},
    {"PRESERVE", 313, 2, 0},
    {"SPC", 486, 2, 0},
    {"TAB", 487, 2, 0},
    {"LINE", 488, 2, 0},
    {"VIEW", 489, 2, 0},
    {"UNLOCK", 490, 2, 0},
    {"CHR", 421, 2, 2},
    {"WCHR", 422, 2, 1},
    {"ASC", 420, 2, 0},
    {"LSET", 418, 2, 0},
    {"RSET", 419, 2, 0},
    {"PSET", 504, 2, 0},
    {"PRESET", 505, 2, 0},
    {"POINT", 506, 2, 0},
    {"CIRCLE", 507, 2, 0},
    {"WINDOW", 508, 2, 0},
    {"PALETTE", 509, 2, 0},
    {"SCREEN", 510, 2, 1},
    {"SCREEN", 511, 2, 4},
    {"PAINT", 512, 2, 0},
    {"DRAW", 513, 2, 0},
    {"IMAGECREATE", 514, 2, 1},
    {"THREADCALL", 519, 2, 1},
    {"CVA_START", 515, 1, 1},
    {"CVA_END", 517, 1, 1},
    {"CVA_ARG", 516, 1, 1},
    {"CVA_COPY", 518, 1, 1},
}};

namespace {

bool isQb() { return cfgGetOption(CFG_OPT_LANG) == CFG_LANG_QB; }

}  // namespace

void symDefineKeywords() {
    bool qb = isQb();
    for (const KeywordDef& k : symKeywordTable) {
        if (!k.name) break;
        if ((k.flags & KWD_QB_ONLY) && !qb) continue;
        std::string name = k.name;
        if ((k.flags & KWD_QB_UNDERSCORE) && qb) name = "__" + name;
        bool dollar = k.flags & KWD_HAS_DOLLAR;
        (void)symAddKeywordSymbol(name, k.id, k.tokenClass, nullptr, dollar ? Dtype(DT_STRING) : DT_NOTYPE,
                                  dollar ? uint64_t(SYM_ATTRIB_SUFFIXED) : 0);
    }
}

Symbol* symAddKeywordSymbol(std::string_view name, int32_t id, int32_t tokenClass, ScopeHashNode* hashNode,
                            Dtype dtype, uint64_t attrib) {
    Symbol* g = symGlobalNamespace();
    if (!hashNode) hashNode = &g->ns.hashNode;
    Symbol* k = symNew(SYM_NEW_HASHED | SYM_NEW_KEEPCASE, nullptr, symGlobalList(), hashNode, SYM_KEYWORD, name,
                       nullptr, dtype, nullptr, attrib, 0);
    if (!k) return nullptr;
    k->kwd.tokenId = id;
    k->kwd.tokenClass = tokenClass;
    return k;
}

const char* symKeywordName(int32_t id) {
    for (const KeywordDef& k : symKeywordTable)
        if (k.name && k.id == id) return k.name;
    return "";
}

void symDefineBoolConsts() {
    bool qb = isQb();
    const uint64_t attrib = SYM_ATTRIB_LITERAL | SYM_ATTRIB_CONST;
    if (Symbol* f = symAddConst(qb ? "__FALSE" : "FALSE", DT_BOOLEAN, nullptr, 0, attrib))
        f->stats |= SYM_STATS_REPLACEABLE;
    if (Symbol* t = symAddConst(qb ? "__TRUE" : "TRUE", DT_BOOLEAN, nullptr, uint64_t(-1), attrib))
        t->stats |= SYM_STATS_REPLACEABLE;
}

namespace {

struct FieldRow {
    const char* name;
    Dtype dtype;
};

Symbol* vaListRecord(const char* name, std::initializer_list<FieldRow> fields, uint32_t kind) {
    Symbol* g = symGlobalNamespace();
    Symbol* udt = symUdtBegin(symGlobalList(), &g->ns.hashNode, nullptr, name, nullptr, false, 0, false,
                              SYM_ATTRIB_SHARED, SYM_NEW_KEEPCASE);
    if (!udt) return nullptr;
    for (const FieldRow& f : fields) symUdtAddField(udt, f.name, 0, nullptr, f.dtype, nullptr, 0, 0, 0);
    udt->udt.udtFlags |= kind << 20;
    symUdtEnd(udt, false);
    return udt;
}

}  // namespace

void symDefineVaListType() {
    const char* alias = isQb() ? "__cva_list" : "cva_list";
    const Dtype anyPtr = DT_ANY + DT_PTR_STEP;
    const Dtype fromVaList = Dtype(DT_VALIST) << DT_REMAP_SHIFT;
    Symbol* udt = nullptr;
    switch (cfgGetVaListKind()) {
        case VALIST_ANY_PTR:
            (void)symAddTypeAlias(alias, anyPtr | fromVaList, nullptr, symPointerSize());
            return;
        case VALIST_X86_64_SYSV:
            udt = vaListRecord("__va_list_tag",
                               {{"gp_offset", DT_ULONG},
                                {"fp_offset", DT_ULONG},
                                {"overflow_arg_area", anyPtr},
                                {"reg_save_area", anyPtr}},
                               VALIST_X86_64_SYSV);
            break;
        case VALIST_AARCH64:
            udt = vaListRecord("__va_list",
                               {{"__stack", anyPtr},
                                {"__gr_top", anyPtr},
                                {"__vr_top", anyPtr},
                                {"__gr_offs", DT_LONG},
                                {"__vr_offs", DT_LONG}},
                               VALIST_AARCH64);
            break;
        case VALIST_ARM: udt = vaListRecord("__va_list", {{"__ap", anyPtr}}, VALIST_ARM); break;
        default:
            (void)symAddTypeAlias(alias, anyPtr | (Dtype(DT_ZSTRING) << DT_REMAP_SHIFT), nullptr, symPointerSize());
            return;
    }
    if (udt) (void)symAddTypeAlias(alias, DT_STRUCT | fromVaList, udt, udt->length);
}
