// The C back end: writes a module as one C source file for GCC. Nothing goes
// to the file while the module is lowered: lines collect in a stack of text
// sections (header, body, procedure, block scopes) that are joined and
// written in one piece at the end of the module.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>


// ---------------------------------------------------------------------------
// cemit_out.cpp: text sections and the line writer

struct CEmitSection {
  std::string text;  // the section's lines
  bool fresh;        // no line yet: the next line replaces whatever text holds
  int64_t indent;    // tabs in front of each line
};

// Section roles while a module is written.
enum CEmitSectionRole : int {
  CEMIT_SECTION_HEADER = 0,  // type definitions and declarations
  CEMIT_SECTION_BODY = 1,    // the procedures, one after another
  CEMIT_SECTION_PROC = 2,    // the procedure being written; scopes above it
};

// The C back end's module state.
struct CEmitContext {
  std::vector<CEmitSection> sections;  // grows with nesting; never overflows
  int current;                 // index of the section being written, -1 when none
  int64_t lineNum;             // source line for the next #line
  std::string fileName;        // source file for #line, backslashes doubled
  bool lineInfo;               // debug information on: #line before lines
  int fileFd;                  // the open output file, -1 when closed
  uint32_t helperMask;         // float-to-integer routines used, 0x40 assert macro written
  int declPass;                // 0 while lowering, 1 and 2 in the file end's passes
  std::string exportText;      // export directives collected at the file end
  std::string iniText;         // the static initialiser being built
  int64_t iniNesting;          // open brace groups of iniText
  std::string ctInfoText;      // the compile-time information definition
};

extern CEmitContext cEmitCtx;

void cEmitSectionsReset();
void cEmitSectionPush();
void cEmitSectionPop();
int cEmitSectionSelect(int n);
void cEmitSectionRestore(int previous);
void cEmitIndentInc();
void cEmitIndentDec();
bool cEmitInProcedure();
void cEmitLine(std::string_view text, bool noLineInfo);
void cEmitSetLineFile(std::string_view name);
// The text of a section (for writing the file out and for tests).
const std::string& cEmitSectionText(int n);

// ---------------------------------------------------------------------------
// cemit_lit.cpp: C literal texts

// Integer literal with the suffix that gives it its C type.
std::string cEmitIntLiteralOf(int64_t value, int64_t size, bool isSigned);
// Floating-point literal: exact hexadecimal form; infinities and NaNs through builtins.
std::string cEmitFloatLiteralOf(double value, bool isSingle);
// Appends a narrow C string literal of the first length - 1 bytes of text.
void cEmitStrLiteral(std::string& out, std::string_view text, int64_t length);
// Appends a wide literal of the first length - 1 characters; wcharSize 2 or 4.
void cEmitWstrLiteralOf(std::string& out, const char16_t* text, int64_t length,
                        int64_t wcharSize);
