/* Runtime I/O as programs and the compiler call it: environment, current and
   program directory, child processes, file numbers, GET/PUT/SEEK, the console,
   PRINT and WRITE, INPUT and LINE INPUT. Included by zq.h after ZQSTRING.
   Routines returning int32_t report an error number (0 = success) that is
   also made the current error. */
#ifndef ZQ_IO_H
#define ZQ_IO_H

#include <stddef.h>
#include <stdint.h>
#include <wchar.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Environment, directories, child processes */
ZQSTRING* ZQ_API zq_CurDir(void);
ZQSTRING* ZQ_API zq_ExePath(void);
ZQSTRING* ZQ_API zq_GetEnviron(ZQSTRING* name);
/* Takes one string, where zq_GetEnviron takes just a name, so whatever the statement sets has to
   travel inside this single text. */
int32_t ZQ_API zq_SetEnviron(ZQSTRING* text);
/* The result is pointer-wide, unlike the int32_t of zq_Shell, so keep it in an intptr_t; storing
   it in an int32_t would cut it on a 64-bit target. */
intptr_t ZQ_API zq_Exec(ZQSTRING* program, ZQSTRING* arguments);
int32_t ZQ_API zq_Shell(ZQSTRING* command);
/* EXEC from an argument vector (argv[0] included, null-ended); the exit code
   or -1 when the program cannot be started. */
intptr_t ZQ_API zq_hExecArgv(const char* program, char* const* argv);

/* File system, RUN, CHAIN and BEEP */
ZQSTRING* ZQ_API zq_Dir(ZQSTRING* pattern, int32_t mask, int32_t* outAttrs);
/* Differs from zq_Dir in the width of the attribute result. The pointer must match the variable:
   an int64_t store through the address of a 4-byte integer would overwrite the 4 bytes after it. */
ZQSTRING* ZQ_API zq_Dir64(ZQSTRING* pattern, int32_t mask, int64_t* outAttrs);
/* Takes no pattern, mask or handle, so the search it continues has to be remembered by the runtime
   between calls. Call zq_Dir or zq_Dir64 first to start one. */
ZQSTRING* ZQ_API zq_DirNext(int32_t* outAttrs);
ZQSTRING* ZQ_API zq_DirNext64(int64_t* outAttrs);
int32_t ZQ_API zq_MkDir(ZQSTRING* path);
int32_t ZQ_API zq_RmDir(ZQSTRING* path);
int32_t ZQ_API zq_ChDir(ZQSTRING* path);
int32_t ZQ_API zq_Chain(ZQSTRING* program);
int32_t ZQ_API zq_Run(ZQSTRING* program, ZQSTRING* arguments);
void ZQ_API zq_Beep(void);

/* File numbers: modes, accesses and locks */
enum { ZQ_FILE_MODE_BINARY, ZQ_FILE_MODE_RANDOM, ZQ_FILE_MODE_INPUT, ZQ_FILE_MODE_OUTPUT, ZQ_FILE_MODE_APPEND };
/* READWRITE is 3, which equals READ (1) | WRITE (2), and ANY is 0, so the values also work as two
   bits. Keep this order, or that relation is lost. */
enum { ZQ_FILE_ACCESS_ANY, ZQ_FILE_ACCESS_READ, ZQ_FILE_ACCESS_WRITE, ZQ_FILE_ACCESS_READWRITE };
/* Laid out like the accesses: SHARED is 0, READ 1, WRITE 2, and READWRITE is 3, the union of the
   two. */
enum { ZQ_FILE_LOCK_SHARED, ZQ_FILE_LOCK_READ, ZQ_FILE_LOCK_WRITE, ZQ_FILE_LOCK_READWRITE };

/* Mode, access and lock are three neighbouring uint32_t parameters, so a swapped pair still
   compiles. For example 2, 1, 0 means INPUT, READ, SHARED, while 1, 2, 0 means RANDOM, WRITE,
   SHARED. */
int32_t ZQ_API zq_FileOpen(ZQSTRING* name, uint32_t mode, uint32_t access, uint32_t lock, int32_t fnum, int32_t len);
int32_t ZQ_API zq_FileOpenEncod(ZQSTRING* name, uint32_t mode, uint32_t access, uint32_t lock, int32_t fnum, int32_t len,
                         const char* encoding);
/* Here mode, access and lock come as strings instead of the enum numbers, and the order differs
   from zq_FileOpen: the mode and file number stand before the name. */
int32_t ZQ_API zq_FileOpenShort(ZQSTRING* mode, int32_t fnum, ZQSTRING* name, int32_t len, ZQSTRING* access,
                         ZQSTRING* lock);
int32_t ZQ_API zq_FileOpenQB(ZQSTRING* name, uint32_t mode, uint32_t access, uint32_t lock, int32_t fnum, int32_t len);
/* This and the device openers below share the parameter list of zq_FileOpenEncod, so one function
   pointer type fits them. Changing the list in one of them means changing it in the others. */
int32_t ZQ_API zq_FileOpenPipe(ZQSTRING* command, uint32_t mode, uint32_t access, uint32_t lock, int32_t fnum, int32_t len,
                        const char* encoding);
int32_t ZQ_API zq_FileOpenCons(ZQSTRING* name, uint32_t mode, uint32_t access, uint32_t lock, int32_t fnum, int32_t len,
                        const char* encoding);
int32_t ZQ_API zq_FileOpenErr(ZQSTRING* name, uint32_t mode, uint32_t access, uint32_t lock, int32_t fnum, int32_t len,
                       const char* encoding);
int32_t ZQ_API zq_FileOpenScrn(ZQSTRING* name, uint32_t mode, uint32_t access, uint32_t lock, int32_t fnum, int32_t len,
                        const char* encoding);
int32_t ZQ_API zq_FileOpenLpt(ZQSTRING* name, uint32_t mode, uint32_t access, uint32_t lock, int32_t fnum, int32_t len,
                       const char* encoding);
int32_t ZQ_API zq_FileOpenCom(ZQSTRING* name, uint32_t mode, uint32_t access, uint32_t lock, int32_t fnum, int32_t len,
                       const char* encoding);
int32_t ZQ_API zq_FileClose(int32_t fnum);
int32_t ZQ_API zq_FileCloseAll(void);
/* Returns nothing, so unlike zq_FileClose there is no error number for the caller to test. */
void ZQ_API zq_FileReset(void);
void ZQ_API zq_FileResetEx(int32_t streamno);
int32_t ZQ_API zq_FileFree(void);
int32_t ZQ_API zq_FileEof(int32_t fnum);
/* Returns 64 bits, so the rule that an int32_t result is an error number does not cover this or
   the next two. Keep the result in an int64_t, because a file may pass 2147483647 bytes. */
int64_t ZQ_API zq_FileTell(int32_t fnum);
int64_t ZQ_API zq_FileLocation(int32_t fnum);
int64_t ZQ_API zq_FileSize(int32_t fnum);
int32_t ZQ_API zq_FileSeek(int32_t fnum, int32_t pos);
/* The Large forms exist for positions beyond the int32_t range. A position of 3000000000 passed to
   zq_FileSeek would typically arrive as -1294967296; here it arrives whole. */
int32_t ZQ_API zq_FileSeekLarge(int32_t fnum, int64_t pos);
int32_t ZQ_API zq_FileKill(ZQSTRING* name);
/* NAME old AS new; an error number like KILL's. */
int32_t ZQ_API zq_rename(ZQSTRING* oldName, ZQSTRING* newName);
/* Takes a plain C string and not a ZQSTRING, and needs no file number, so the file does not have
   to be opened through the runtime first. */
int64_t ZQ_API zq_hFileLenByName(const char* name);

int32_t ZQ_API zq_FileGet(int32_t fnum, int32_t pos, void* dst, size_t count);
int32_t ZQ_API zq_FileGetLarge(int32_t fnum, int64_t pos, void* dst, size_t count);
/* The IOB forms add an output for the amount read. The return value is still the error number, so
   the two results stay apart. */
int32_t ZQ_API zq_FileGetIOB(int32_t fnum, int32_t pos, void* dst, size_t count, size_t* got);
int32_t ZQ_API zq_FileGetLargeIOB(int32_t fnum, int64_t pos, void* dst, size_t count, size_t* got);
/* The destination is untyped, so the compiler cannot check that it fits the size passed. The size
   is signed and pointer-wide, unlike the size_t count of zq_FileGet. */
int32_t ZQ_API zq_FileGetStr(int32_t fnum, int32_t pos, void* dst, intptr_t dstSize);
int32_t ZQ_API zq_FileGetStrLarge(int32_t fnum, int64_t pos, void* dst, intptr_t dstSize);
int32_t ZQ_API zq_FileGetStrIOB(int32_t fnum, int32_t pos, void* dst, intptr_t dstSize, size_t* got);
int32_t ZQ_API zq_FileGetStrLargeIOB(int32_t fnum, int64_t pos, void* dst, intptr_t dstSize, size_t* got);
/* The length is in characters, not bytes. A buffer of 80 characters takes 160 bytes where wchar_t
   has 2 bytes, and 320 where it has 4, so do not pass sizeof of the buffer. */
int32_t ZQ_API zq_FileGetWstr(int32_t fnum, int32_t pos, wchar_t* dst, intptr_t chars);
int32_t ZQ_API zq_FileGetWstrLarge(int32_t fnum, int64_t pos, wchar_t* dst, intptr_t chars);
int32_t ZQ_API zq_FileGetWstrIOB(int32_t fnum, int32_t pos, wchar_t* dst, intptr_t chars, size_t* got);
int32_t ZQ_API zq_FileGetWstrLargeIOB(int32_t fnum, int64_t pos, wchar_t* dst, intptr_t chars, size_t* got);
int32_t ZQ_API zq_FilePut(int32_t fnum, int32_t pos, const void* src, size_t count);
int32_t ZQ_API zq_FilePutLarge(int32_t fnum, int64_t pos, const void* src, size_t count);
int32_t ZQ_API zq_FilePutStr(int32_t fnum, int32_t pos, void* src, intptr_t srcSize);
int32_t ZQ_API zq_FilePutStrLarge(int32_t fnum, int64_t pos, void* src, intptr_t srcSize);
/* ZQARRAY is not declared in this header, so it must be known, like ZQSTRING, before this header
   is included. */
int32_t ZQ_API zq_FilePutArray(int32_t fnum, int32_t pos, ZQARRAY* array);
int32_t ZQ_API zq_FilePutArrayLarge(int32_t fnum, int64_t pos, ZQARRAY* array);
int32_t ZQ_API zq_FileGetArray(int32_t fnum, int32_t pos, ZQARRAY* array);
int32_t ZQ_API zq_FileGetArrayLarge(int32_t fnum, int64_t pos, ZQARRAY* array);
int32_t ZQ_API zq_FileGetArrayIOB(int32_t fnum, int32_t pos, ZQARRAY* array, size_t* got);
int32_t ZQ_API zq_FileGetArrayLargeIOB(int32_t fnum, int64_t pos, ZQARRAY* array, size_t* got);
/* The bounds are unsigned here but signed in the Large form. A negative value passed here turns
   into a huge one: -1 becomes 4294967295. */
int32_t ZQ_API zq_FileLock(int32_t fnum, uint32_t first, uint32_t last);
int32_t ZQ_API zq_FileLockLarge(int32_t fnum, int64_t first, int64_t last);
int32_t ZQ_API zq_FileUnlock(int32_t fnum, uint32_t first, uint32_t last);
int32_t ZQ_API zq_FileUnlockLarge(int32_t fnum, int64_t first, int64_t last);

/* INPUT and LINE INPUT */
int32_t ZQ_API zq_FileInput(int32_t fnum);
int32_t ZQ_API zq_InputString(void* dst, intptr_t dstSize, int32_t fillRest);
int32_t ZQ_API zq_InputWstr(wchar_t* dst, intptr_t chars);
/* The count comes first and the file number last, the reverse of most routines here. Both are
   integers, so swapped arguments compile without an error. */
ZQSTRING* ZQ_API zq_FileStrInput(intptr_t bytes, int32_t fnum);
wchar_t* ZQ_API zq_FileWstrInput(intptr_t chars, int32_t fnum);
/* Shares the uint8_t pointer with zq_InputUbyte, so the compiler cannot tell the two apart; the
   choice of function alone says how the value is meant. */
int32_t ZQ_API zq_InputBool(uint8_t* dst);
int32_t ZQ_API zq_InputByte(int8_t* dst);
int32_t ZQ_API zq_InputUbyte(uint8_t* dst);
int32_t ZQ_API zq_InputShort(int16_t* dst);
int32_t ZQ_API zq_InputUshort(uint16_t* dst);
int32_t ZQ_API zq_InputInt(int32_t* dst);
int32_t ZQ_API zq_InputUint(uint32_t* dst);
int32_t ZQ_API zq_InputLongint(int64_t* dst);
int32_t ZQ_API zq_InputUlongint(uint64_t* dst);
int32_t ZQ_API zq_InputSingle(float* dst);
int32_t ZQ_API zq_InputDouble(double* dst);
int32_t ZQ_API zq_FileLineInput(int32_t fnum, void* dst, intptr_t dstSize, int32_t fillRest);
int32_t ZQ_API zq_FileLineInputWstr(int32_t fnum, wchar_t* dst, intptr_t chars);
int32_t ZQ_API zq_LineInputWstr(const wchar_t* prompt, wchar_t* dst, intptr_t chars, int32_t addQuestion,
                         int32_t addNewline);
int32_t ZQ_API zq_ConsoleInput(ZQSTRING* prompt, int32_t addQuestion, int32_t addNewline);
int32_t ZQ_API zq_LineInput(ZQSTRING* prompt, void* dst, intptr_t dstSize, int32_t fillRest, int32_t addQuestion,
                     int32_t addNewline);

/* PRINT and WRITE. The mask: 1 ends the line, 2 moves to the next print zone,
   0x10 prints numbers the classic structured-BASIC way. */
enum { ZQ_PRINT_NEWLINE = 1, ZQ_PRINT_ZONE = 2, ZQ_PRINT_NEWLINE2 = 4, ZQ_PRINT_QB = 0x10 };

/* Has no value, just the mask, which serves a bare PRINT: mask 1 ends the line without an item. */
int32_t ZQ_API zq_PrintVoid(int32_t fnum, int32_t mask);
/* C linkage rules out overloading, so the value types have routines of their own. The argument is
   converted to the declared type without an error: -1 given to zq_PrintUInt becomes 4294967295,
   and a double given to zq_PrintSingle is rounded to float. */
int32_t ZQ_API zq_PrintBool(int32_t fnum, uint8_t value, int32_t mask);
int32_t ZQ_API zq_PrintByte(int32_t fnum, int8_t value, int32_t mask);
int32_t ZQ_API zq_PrintUByte(int32_t fnum, uint8_t value, int32_t mask);
int32_t ZQ_API zq_PrintShort(int32_t fnum, int16_t value, int32_t mask);
int32_t ZQ_API zq_PrintUShort(int32_t fnum, uint16_t value, int32_t mask);
int32_t ZQ_API zq_PrintInt(int32_t fnum, int32_t value, int32_t mask);
int32_t ZQ_API zq_PrintUInt(int32_t fnum, uint32_t value, int32_t mask);
int32_t ZQ_API zq_PrintLongint(int32_t fnum, int64_t value, int32_t mask);
int32_t ZQ_API zq_PrintULongint(int32_t fnum, uint64_t value, int32_t mask);
int32_t ZQ_API zq_PrintSingle(int32_t fnum, float value, int32_t mask);
int32_t ZQ_API zq_PrintDouble(int32_t fnum, double value, int32_t mask);
int32_t ZQ_API zq_PrintString(int32_t fnum, ZQSTRING* text, int32_t mask);
int32_t ZQ_API zq_PrintWstr(int32_t fnum, const wchar_t* text, int32_t mask);
int32_t ZQ_API zq_PrintSPC(int32_t fnum, intptr_t count);
int32_t ZQ_API zq_PrintTab(int32_t fnum, int32_t column);

/* The WRITE routines mirror the PRINT ones in parameters and mask, so a new value type needs an
   entry in both families. */
int32_t ZQ_API zq_WriteVoid(int32_t fnum, int32_t mask);
int32_t ZQ_API zq_WriteBool(int32_t fnum, uint8_t value, int32_t mask);
int32_t ZQ_API zq_WriteByte(int32_t fnum, int8_t value, int32_t mask);
int32_t ZQ_API zq_WriteUByte(int32_t fnum, uint8_t value, int32_t mask);
int32_t ZQ_API zq_WriteShort(int32_t fnum, int16_t value, int32_t mask);
int32_t ZQ_API zq_WriteUShort(int32_t fnum, uint16_t value, int32_t mask);
int32_t ZQ_API zq_WriteInt(int32_t fnum, int32_t value, int32_t mask);
int32_t ZQ_API zq_WriteUInt(int32_t fnum, uint32_t value, int32_t mask);
int32_t ZQ_API zq_WriteLongint(int32_t fnum, int64_t value, int32_t mask);
int32_t ZQ_API zq_WriteULongint(int32_t fnum, uint64_t value, int32_t mask);
int32_t ZQ_API zq_WriteSingle(int32_t fnum, float value, int32_t mask);
int32_t ZQ_API zq_WriteDouble(int32_t fnum, double value, int32_t mask);
int32_t ZQ_API zq_WriteString(int32_t fnum, ZQSTRING* text, int32_t mask);
int32_t ZQ_API zq_WriteWstr(int32_t fnum, const wchar_t* text, int32_t mask);

/* Screen statements. On a terminal they use its control sequences; on
   redirected output they only keep the console's bookkeeping. */
int32_t ZQ_API zq_ConsoleView(int32_t top, int32_t bottom);
/* Column comes before row, while zq_Locate takes row before column. Row 5, column 10 is 10, 5 here
   and 5, 10 there. */
uint32_t ZQ_API zq_ReadXY(int32_t column, int32_t row, int32_t flag);
int32_t ZQ_API zq_Width(int32_t columns, int32_t rows);
int32_t ZQ_API zq_WidthDev(ZQSTRING* device, int32_t width);
int32_t ZQ_API zq_WidthFile(int32_t fnum, int32_t width);
int32_t ZQ_API zq_Locate(int32_t row, int32_t column, int32_t cursor, int32_t start, int32_t stop);
int32_t ZQ_API zq_GetX(void);
int32_t ZQ_API zq_Pos(int32_t dummy);
int32_t ZQ_API zq_GetY(void);
void ZQ_API zq_Cls(int32_t mode);
uint32_t ZQ_API zq_Color(int32_t foreground, int32_t background, uint32_t flags);
ZQSTRING* ZQ_API zq_Inkey(void);
ZQSTRING* ZQ_API zq_InkeyQB(void);
int32_t ZQ_API zq_Getkey(void);
int32_t ZQ_API zq_PageCopy(int32_t from, int32_t to);
int32_t ZQ_API zq_PageSet(int32_t active, int32_t visible);
/* SLEEP: a wait that a key pressed on a terminal ends early; -1 waits for
   the key. The deep form ignores keys. */
void ZQ_API zq_Sleep(int32_t milliseconds);
/* Counts in seconds, where zq_Sleep counts in milliseconds: two seconds is 2 here and 2000 there. */
void ZQ_API zq_SleepQB(int32_t seconds);
int32_t ZQ_API zq_SleepEx(int32_t milliseconds, int32_t deep);

/* PRINT USING: Init opens a format, each item takes its next field, End
   prints the text up to the next field and the line end that the last item's
   mask asked for. A mismatch of item and field gives error 1. */
int32_t ZQ_API zq_PrintUsingInit(ZQSTRING* format);
int32_t ZQ_API zq_PrintUsingStr(int32_t fnum, ZQSTRING* text, int32_t mask);
int32_t ZQ_API zq_PrintUsingWstr(int32_t fnum, const wchar_t* text, int32_t mask);
int32_t ZQ_API zq_PrintUsingSingle(int32_t fnum, float value, int32_t mask);
int32_t ZQ_API zq_PrintUsingDouble(int32_t fnum, double value, int32_t mask);
/* The narrower integers have no routine of their own. They widen to int64_t or uint64_t without
   loss, so the caller picks by signedness. */
int32_t ZQ_API zq_PrintUsingLongint(int32_t fnum, int64_t value, int32_t mask);
int32_t ZQ_API zq_PrintUsingULongint(int32_t fnum, uint64_t value, int32_t mask);
int32_t ZQ_API zq_PrintUsingBoolean(int32_t fnum, uint8_t value, int32_t mask);
int32_t ZQ_API zq_PrintUsingEnd(int32_t fnum);

/* LPRINT: there is no printer device here; every call fails with an illegal
   function call, which ends the program unless an error handler is set. */
void ZQ_API zq_LPrintVoid(int32_t fnum, int32_t mask);
void ZQ_API zq_LPrintBool(int32_t fnum, uint8_t value, int32_t mask);
void ZQ_API zq_LPrintByte(int32_t fnum, int8_t value, int32_t mask);
void ZQ_API zq_LPrintUByte(int32_t fnum, uint8_t value, int32_t mask);
void ZQ_API zq_LPrintShort(int32_t fnum, int16_t value, int32_t mask);
void ZQ_API zq_LPrintUShort(int32_t fnum, uint16_t value, int32_t mask);
void ZQ_API zq_LPrintInt(int32_t fnum, int32_t value, int32_t mask);
void ZQ_API zq_LPrintUInt(int32_t fnum, uint32_t value, int32_t mask);
void ZQ_API zq_LPrintLongint(int32_t fnum, int64_t value, int32_t mask);
void ZQ_API zq_LPrintULongint(int32_t fnum, uint64_t value, int32_t mask);
void ZQ_API zq_LPrintSingle(int32_t fnum, float value, int32_t mask);
void ZQ_API zq_LPrintDouble(int32_t fnum, double value, int32_t mask);
void ZQ_API zq_LPrintString(int32_t fnum, ZQSTRING* text, int32_t mask);
void ZQ_API zq_LPrintWstr(int32_t fnum, const wchar_t* text, int32_t mask);
int32_t ZQ_API zq_LPrintUsingInit(ZQSTRING* format);
int32_t ZQ_API zq_LPos(int32_t printer);

/* Hardware ports, the keyboard matrix and the mouse: none on a text console. */
int32_t ZQ_API zq_Out(uint16_t port, uint8_t value);
int32_t ZQ_API zq_In(uint16_t port);
int32_t ZQ_API zq_Wait(uint16_t port, int32_t andMask, int32_t xorMask);
int32_t ZQ_API zq_Multikey(int32_t scancode);
int32_t ZQ_API zq_GetMouse(int32_t* x, int32_t* y, int32_t* wheel, int32_t* buttons, int32_t* clip);
/* Same as zq_GetMouse but with 64-bit outputs; the five variables must be of the width that the
   chosen form writes. */
int32_t ZQ_API zq_GetMouse64(int64_t* x, int64_t* y, int64_t* wheel, int64_t* buttons, int64_t* clip);
int32_t ZQ_API zq_SetMouse(int32_t x, int32_t y, int32_t visibility, int32_t clip);

#ifdef __cplusplus
}
#endif

#endif
