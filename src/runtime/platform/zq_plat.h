/* The runtime's thin operating-system layer (POSIX, Windows): terminal queries, whole
   writes, program and working directories, and child processes started from
   argument vectors. Texts returned as char* are malloc'ed; the caller frees. */
#ifndef ZQ_PLAT_H
#define ZQ_PLAT_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <time.h>

#ifdef __cplusplus
extern "C" {
#endif

/* 1 when fd is a terminal; then *width and *height (either may be null) get
   its size, 0 when the terminal does not report one. */
int zq_hPlatTermSize(int fd, int* width, int* height);

/* Writes all bytes, retrying short writes and EINTR; 0 or -1. */
int zq_hPlatWriteAll(int fd, const void* bytes, size_t count);

/* Path of the running program, or null. */
char* zq_hPlatExePath(void);

/* The current directory, or null. */
char* zq_hPlatCurDir(void);

/* Starts path with argv (argv[0] included, null-ended) and waits. Returns
   the decoded exit code, or -1 when the program could not be started. */
int zq_hPlatSpawnWait(const char* path, char* const* argv);

#ifdef _WIN32
/* The system time (CLOCK_REALTIME): seconds and nanoseconds since 1970;
   0 or -1. */
int zq_hPlatRealtime(int64_t* seconds, int32_t* nanoseconds);

/* Sets the local date and time of day; 0, or -1 with errno EPERM when the
   right to set the clock is missing. */
int zq_hPlatSetLocalTime(const struct tm* when, int32_t milliseconds);

/* Starts path with one command line (the program's name first) and waits;
   as above. */
int zq_hPlatSpawnLine(const char* path, const char* commandLine);

/* The console behind the standard output, in 1-based coordinates of its
   view (the window's rows, the buffer's columns). Active: 1 when the
   standard output is a console. Write and WriteWide put text (bytes of the
   console's code page, or UTF-16) at the cursor inside the rows first..last,
   interpreting BEL, BS, TAB, CR and LF. Cursor gives the cursor's place (0
   when there is no console). Locate moves it (0 keeps a coordinate; cursor
   0 hides it, 1 shows it, -1 leaves it) and gives -1 outside the view.
   Clear blanks the rows first..last and puts the cursor on the first. Color
   sets the attribute of what is written next. Read gives the character or
   (colour set) the attribute at a place; 0 outside the view. */
int zq_hPlatConsoleActive(void);
void zq_hPlatConsoleWrite(const char* text, size_t count, int first, int last);
void zq_hPlatConsoleWriteWide(const wchar_t* text, size_t count, int first, int last);
int zq_hPlatConsoleCursor(int* column, int* row);
int zq_hPlatConsoleLocate(int row, int column, int cursor);
void zq_hPlatConsoleClear(int first, int last);
void zq_hPlatConsoleColor(int foreground, int background);
int zq_hPlatConsoleRead(int column, int row, int colour, uint32_t* value);
#endif

/* Runs a command text through the system shell and waits; as above. */
int zq_hPlatShell(const char* command);

/* Exit code of a wait status: the exit status, 128 + the signal number for a
   child ended by a signal, -1 otherwise. */
int zq_hPlatDecodeStatus(int status);

/* A stream connected to a command run through the system shell: its standard
   output when forWrite is 0, its standard input otherwise. Null on failure. */
FILE* zq_hPlatPipeOpen(const char* command, int forWrite);

/* Closes a stream from zq_hPlatPipeOpen and waits for its command; returns
   the decoded exit code, -1 for a stream that is not a pipe. */
int zq_hPlatPipeClose(FILE* stream);

#ifdef __cplusplus
}
#endif

#endif
