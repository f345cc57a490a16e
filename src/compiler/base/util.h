// Foundations: checked heap allocation, and the path, file-name, number-text
// and identifier helpers. Allocation never returns null: a failed request ends
// the process with runtime error 4. Texts returned by the helpers live in a
// buffer of the helper and stay valid until its next call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// ---- util_alloc.cpp ------------------------------------------------------

// Sizes are signed 32-bit byte counts, widened with sign to size_t.
[[nodiscard]] void* utilCheckedAlloc(int32_t size);
[[nodiscard]] void* utilCheckedAllocZeroed(int32_t size);
[[nodiscard]] void* utilCheckedRealloc(void* block, int32_t size);
// Raises runtime error 4 ("out of memory"), line 10, module "list".
[[noreturn]] void utilOutOfMemory();

// ---- util_path.cpp -------------------------------------------------------

// Encoding of a source file, detected from its byte-order mark.
enum SourceEncoding : int32_t {
  ENC_NONE = 0,
  ENC_UTF8 = 1,
  ENC_UTF16LE = 2,
  ENC_UTF16BE = 3,
  ENC_UTF32LE = 4,
  ENC_UTF32BE = 5,
};

// Upper-case hex: 4 digits up to 65535, else the 8 digits of the low 32 bits.
const char* utilHexPadded(uint64_t value);
// "0x" and the IEEE bits: 16 digits when dtype is plain DOUBLE, else the 8
// digits of the value as single precision.
const char* utilFloatBitsHex(double value, uint64_t dtype);
// C99 hexadecimal floating-point text ("0x1.8p+0").
const char* utilHexFloatText(double value);

// Copies src upper-casing a-z; dst holds src's length + 1 bytes. In place is fine.
void utilUpperCopy(const char* src, char* dst);
// Every byte outside 0-9, A-Z, a-z and '_' becomes 'z'.
void utilMakeIdentifierSafe(char* text);

// '/' and '\' both separate path parts. The pieces are views into the path.
std::string_view utilStripExt(std::string_view path);
std::string_view utilStripPath(std::string_view path);
std::string_view utilGetPath(std::string_view path);
const char* utilGetExt(std::string_view path);  // lower-cased, helper buffer
void utilSetPathSeparators(char* text, char separator);
std::string_view utilStripTrailingSep(std::string_view path);
bool utilIsAbsolutePath(std::string_view path);  // a leading '/'

bool utilIsIdentifier(std::string_view text);
// Drops one pair of matching surrounding quotes (' or ").
std::string_view utilUnquote(std::string_view text);

// ---- util_file.cpp -------------------------------------------------------

// True when the file can be opened for input (a directory is not a file).
bool utilFileExists(std::string_view name);
// Reads the byte-order mark at the current position of an open file number
// and leaves the file after it (at the first byte when there is none).
SourceEncoding utilDetectBom(int32_t fileNumber);
// The current directory without a trailing separator.
const char* utilCurDir();
// The rest after "<current dir>/" when the path starts with it, else the path.
std::string_view utilPathRelativeToCurDir(std::string_view path);

// ---- util_stack.cpp ------------------------------------------------------

// Runs fn(arg) to its end on a thread of its own with a stack of the given
// size (reserved, touched only as deep as the work goes) while the caller
// waits: the compiler's recursive passes over deep trees need more than a
// main thread's stack. False, and nothing run, when no such thread can start.
bool utilRunOnLargeStack(void (*fn)(void*), void* arg, size_t stackBytes);
inline constexpr size_t UTIL_LARGE_STACK = size_t(512) << 20;
