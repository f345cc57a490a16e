// Disk-file and pipe devices behind the file numbers. Both keep a stdio stream
// in the handle and share every operation but open and close; a pipe has no
// seek, tell or locks. Pipes run their command through the system shell with
// our own spawn and pipe. Lines end with LF; a CR before it is dropped, also
// when the CR and the LF fall into different read pieces.

// 64-bit file offsets on 32-bit hosts too.
#define _FILE_OFFSET_BITS 64

#include "rt_io.h"
#include "platform/zq_plat.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#endif

namespace {

constexpr size_t kPiece = 1024 * 1024;  // largest single fread/fwrite
constexpr size_t kBufferSize = 8192;    // stdio buffer of every disk stream
constexpr size_t kLinePiece = 512;      // line reader's read piece

FILE* streamOf(RtFileHandle* handle) {
  return (FILE*)handle->stream;
}

// Reading a handle bound to the standard output reads the standard input.
FILE* readStream(RtFileHandle* handle) {
  FILE* stream = streamOf(handle);
  if (stream == stdout || stream == stderr)
    return stdin;
  return stream;
}

// Places the stream after the byte-order mark of the encoding when the file
// starts with one, else at its start: text without a mark loses nothing.
void skipBom(FILE* stream, int32_t encoding) {
  static const uint8_t kUtf8[] = {0xEF, 0xBB, 0xBF};
  static const uint8_t kUtf16Le[] = {0xFF, 0xFE};
  static const uint8_t kUtf16Be[] = {0xFE, 0xFF};
  static const uint8_t kUtf32Le[] = {0xFF, 0xFE, 0x00, 0x00};
  static const uint8_t kUtf32Be[] = {0x00, 0x00, 0xFE, 0xFF};
  struct Mark {
    int32_t encoding;
    const uint8_t* bytes;
    size_t length;
  };
  static const Mark kMarks[] = {
      {RtFileEncodingUtf8, kUtf8, sizeof kUtf8},         {RtFileEncodingUtf16, kUtf16Le, sizeof kUtf16Le},
      {RtFileEncodingUtf16, kUtf16Be, sizeof kUtf16Be},  {RtFileEncodingUtf32, kUtf32Le, sizeof kUtf32Le},
      {RtFileEncodingUtf32, kUtf32Be, sizeof kUtf32Be},
  };
  uint8_t head[4] = {};
  fseeko(stream, 0, SEEK_SET);
  size_t got = encoding == RtFileEncodingAscii ? 0 : fread(head, 1, sizeof head, stream);
  int64_t skip = 0;
  for (const Mark& mark : kMarks)
    if (mark.encoding == encoding && got >= mark.length && memcmp(head, mark.bytes, mark.length) == 0)
      skip = (int64_t)mark.length;
  fseeko(stream, skip, SEEK_SET);
}

// The end of a stream without positions: no byte comes any more.
int32_t streamEof(FILE* stream) {
  if (feof(stream))
    return -1;
  int c = getc(stream);
  if (c == EOF)
    return -1;
  ungetc(c, stream);
  return 0;
}

int32_t devEof(RtFileHandle* handle) {
  FILE* stream = readStream(handle);
  if (!stream)
    return -1;
  if ((handle->mode == RtFileModeBinary || handle->mode == RtFileModeRandom) && handle->hooks->tell) {
    int64_t pos = ftello(stream);
    return pos >= handle->sizeAtOpen ? -1 : 0;
  }
  return streamEof(stream);
}

// The final flush happens here: a lost write must not pass as a clean close.
int32_t devClose(RtFileHandle* handle) {
  int32_t result = 0;
  if (handle->stream) {
    FILE* stream = streamOf(handle);
    bool failed = ferror(stream) != 0;
    if (fclose(stream) != 0)
      failed = true;
    result = failed ? 3 : 0;
  }
  handle->stream = nullptr;
  return result;
}

int32_t pipeClose(RtFileHandle* handle) {
  int32_t result = 0;
  if (handle->stream) {
    FILE* stream = streamOf(handle);
    if (fflush(stream) != 0 || ferror(stream))
      result = 3;
    zq_hPlatPipeClose(stream);
  }
  handle->stream = nullptr;
  return result;
}

int32_t devSeek(RtFileHandle* handle, int64_t offset, int32_t origin) {
  if (!handle->stream)
    return 1;
  return fseeko(streamOf(handle), offset, origin) == 0 ? 0 : 3;
}

int32_t devTell(RtFileHandle* handle, int64_t* pos) {
  if (!handle->stream)
    return 1;
  *pos = ftello(streamOf(handle));
  return 0;
}

int32_t devRead(RtFileHandle* handle, void* dst, size_t* count) {
  FILE* stream = readStream(handle);
  if (!stream)
    return 1;
  uint8_t* out = (uint8_t*)dst;
  size_t want = *count;
  size_t done = 0;
  bool shortPiece = false;
  while (want - done > kPiece && !shortPiece) {
    size_t n = fread(out + done, 1, kPiece, stream);
    done += n;
    shortPiece = n < kPiece;
  }
  if (!shortPiece)
    done += fread(out + done, 1, want - done, stream);
  if (done < want)
    memset(out + done, 0, want - done);
  *count = done;
  return 0;
}

int32_t devReadWstr(RtFileHandle* handle, wchar_t* dst, size_t* count) {
  if (!readStream(handle))
    return 1;
  size_t want = *count;
  char* scratch = want < SIZE_MAX ? (char*)malloc(want + 1) : nullptr;
  if (!scratch)
    return 4;
  size_t got = want;
  devRead(handle, scratch, &got);
  scratch[got] = 0;
  size_t made = (size_t)zq_hMbToWide(dst, (intptr_t)got, scratch);
  for (size_t i = made; i < want; ++i)
    dst[i] = 0;
  free(scratch);
  *count = got;
  return 0;
}

int32_t devWrite(RtFileHandle* handle, const void* src, size_t count) {
  FILE* stream = streamOf(handle);
  if (!stream)
    return 1;
  const uint8_t* in = (const uint8_t*)src;
  size_t done = 0;
  while (count - done > kPiece) {
    size_t n = fwrite(in + done, 1, kPiece, stream);
    done += n;
    if (n < kPiece)
      return 3;
  }
  done += fwrite(in + done, 1, count - done, stream);
  // The error flag stays set once a buffered write failed (full device, a
  // closed pipe): every later write reports it too, as the data is gone.
  return done == count && !ferror(stream) ? 0 : 3;
}

int32_t devWriteWstr(RtFileHandle* handle, const wchar_t* src, size_t count) {
  if (!handle->stream)
    return 1;
  // Room for the longest multibyte form of every character.
  size_t perChar = MB_CUR_MAX;
  if (count >= SIZE_MAX / sizeof(wchar_t) - 1 || count >= (SIZE_MAX - 1) / perChar)
    return 4;
  wchar_t* text = (wchar_t*)malloc((count + 1) * sizeof(wchar_t));
  char* scratch = (char*)malloc(count * perChar + 1);
  int32_t result = 4;
  if (text && scratch) {
    wmemcpy(text, src, count);
    text[count] = 0;
    size_t made = (size_t)zq_hWideToMb(scratch, (intptr_t)(count * perChar), text);
    result = devWrite(handle, scratch, made);
  }
  free(scratch);
  free(text);
  return result;
}

#ifdef _WIN32
enum : short { F_RDLCK, F_WRLCK, F_UNLCK };

// Byte-range locks of the file's system handle; a shared lock for a file
// open for reading only, as on POSIX.
int32_t lockCommon(RtFileHandle* handle, int64_t offset, int64_t length, short type) {
  if (length == 0 || !handle->stream)
    return 1;
  fflush(streamOf(handle));
  HANDLE file = (HANDLE)_get_osfhandle(fileno(streamOf(handle)));
  if (file == INVALID_HANDLE_VALUE)
    return 3;
  OVERLAPPED at = {};
  at.Offset = (DWORD)((uint64_t)offset & 0xFFFFFFFFu);
  at.OffsetHigh = (DWORD)((uint64_t)offset >> 32);
  DWORD low = (DWORD)((uint64_t)length & 0xFFFFFFFFu), high = (DWORD)((uint64_t)length >> 32);
  BOOL done = type == F_UNLCK ? UnlockFileEx(file, 0, low, high, &at)
                              : LockFileEx(file, LOCKFILE_FAIL_IMMEDIATELY | (type == F_WRLCK ? LOCKFILE_EXCLUSIVE_LOCK : 0),
                                           0, low, high, &at);
  return done ? 0 : 3;
}
#else
int32_t lockCommon(RtFileHandle* handle, int64_t offset, int64_t length, short type) {
  if (length == 0 || !handle->stream)
    return 1;
  fflush(streamOf(handle));
  struct flock range = {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = offset;
  range.l_len = length;
  return fcntl(fileno(streamOf(handle)), F_SETLK, &range) == 0 ? 0 : 3;
}
#endif

int32_t devLock(RtFileHandle* handle, int64_t offset, int64_t length) {
  // A write lock needs a descriptor open for writing.
  short type = handle->access == RtFileAccessRead ? F_RDLCK : F_WRLCK;
  return lockCommon(handle, offset, length, type);
}

int32_t devUnlock(RtFileHandle* handle, int64_t offset, int64_t length) {
  return lockCommon(handle, offset, length, F_UNLCK);
}

int32_t devReadLine(RtFileHandle* handle, ZQSTRING* dst) {
  FILE* stream = readStream(handle);
  if (!stream)
    return 1;
  return zq_hFileReadLineCore(stream, dst, nullptr);
}

int32_t devReadLineWstr(RtFileHandle* handle, wchar_t* dst, intptr_t chars) {
  FILE* stream = readStream(handle);
  if (!stream)
    return 1;
  ZQSTRING line = {};
  int32_t result = zq_hFileReadLineCore(stream, &line, nullptr);
  if (result == 0 || result == 17)
    zq_WstrAssignFromA(dst, chars, &line, -1);
  zq_StrDelete(&line);
  return result;
}

int32_t devFlush(RtFileHandle* handle) {
  if (!handle->stream)
    return 1;
  FILE* stream = streamOf(handle);
  return fflush(stream) == 0 && !ferror(stream) ? 0 : 3;
}

constexpr RtFileHooks kDiskHooks = {
    .eof = devEof,
    .close = devClose,
    .seek = devSeek,
    .tell = devTell,
    .read = devRead,
    .readWstr = devReadWstr,
    .write = devWrite,
    .writeWstr = devWriteWstr,
    .lock = devLock,
    .unlock = devUnlock,
    .readLine = devReadLine,
    .readLineWstr = devReadLineWstr,
    .reserved = nullptr,
    .flush = devFlush,
};

// A named file that has no positions (a named pipe, a terminal, /dev/stdin
// on a pipe): read and written in sequence; SEEK, LOF, record numbers and
// locks report their error when used.
constexpr RtFileHooks kStreamHooks = {
    .eof = devEof,
    .close = devClose,
    .seek = nullptr,
    .tell = nullptr,
    .read = devRead,
    .readWstr = devReadWstr,
    .write = devWrite,
    .writeWstr = devWriteWstr,
    .lock = nullptr,
    .unlock = nullptr,
    .readLine = devReadLine,
    .readLineWstr = devReadLineWstr,
    .reserved = nullptr,
    .flush = devFlush,
};

constexpr RtFileHooks kPipeHooks = {
    .eof = devEof,
    .close = pipeClose,
    .seek = nullptr,
    .tell = nullptr,
    .read = devRead,
    .readWstr = devReadWstr,
    .write = devWrite,
    .writeWstr = devWriteWstr,
    .lock = nullptr,
    .unlock = nullptr,
    .readLine = devReadLine,
    .readLineWstr = devReadLineWstr,
    .reserved = nullptr,
    .flush = devFlush,
};

// The standard streams bound to a file number stay open when it closes.
int32_t stdClose(RtFileHandle* handle) {
  int32_t result = 0;
  if (handle->stream && (fflush(streamOf(handle)) != 0 || ferror(streamOf(handle))))
    result = 3;
  handle->stream = nullptr;
  return result;
}

// The error stream is unbuffered; what the console holds goes out first.
int32_t stdWrite(RtFileHandle* handle, const void* src, size_t count) {
  if (handle->stream == stderr)
    zq_hConsoleFlush();
  return devWrite(handle, src, count);
}

constexpr RtFileHooks kStdHooks = {
    .eof = devEof,
    .close = stdClose,
    .seek = nullptr,
    .tell = nullptr,
    .read = devRead,
    .readWstr = devReadWstr,
    .write = stdWrite,
    .writeWstr = devWriteWstr,
    .lock = nullptr,
    .unlock = nullptr,
    .readLine = devReadLine,
    .readLineWstr = devReadLineWstr,
    .reserved = nullptr,
    .flush = devFlush,
};

int32_t openStd(RtFileHandle* handle, FILE* output) {
  handle->hooks = &kStdHooks;
  switch (handle->mode) {
    case RtFileModeInput:
      handle->stream = stdin;
      break;
    case RtFileModeOutput:
    case RtFileModeAppend:
      handle->stream = output;
      break;
    default:
      return 1;
  }
  handle->sizeAtOpen = 0;
  return 0;
}

// Our streams are not inherited by child processes (ZQ_NOINHERIT in fopen
// modes).
#ifdef _WIN32
constexpr int kOpenNoInherit = O_NOINHERIT | O_BINARY;
#else
constexpr int kOpenNoInherit = O_CLOEXEC;
#endif

FILE* openFlags(const char* name, int flags, const char* mode) {
  int fd = open(name, flags | kOpenNoInherit, 0666);
  if (fd < 0)
    return nullptr;
  FILE* stream = fdopen(fd, mode);
  if (!stream)
    close(fd);
  return stream;
}

// An open that failed, by the errno table that KILL uses where it names the
// cause better than "file not found".
int32_t openFailure(int code) {
  switch (code) {
    case EPERM: return 8;
    case EACCES: return 3;
    case EISDIR: return 1;
    default: return 2;
  }
}

}  // namespace

int32_t zq_hFileOpenDisk(RtFileHandle* handle, const char* name, size_t length) {
  (void)length;
  handle->hooks = &kDiskHooks;
  uint32_t mode = handle->mode;
  if (mode > RtFileModeAppend)
    return 1;
  FILE* stream = nullptr;
  switch (mode) {
    case RtFileModeBinary:
    case RtFileModeRandom:
      // Created when missing, never truncated when present.
      if (handle->access == RtFileAccessRead) {
        stream = fopen(name, "rb" ZQ_NOINHERIT);
      } else if (handle->access == RtFileAccessWrite) {
        stream = openFlags(name, O_WRONLY | O_CREAT, "wb");
      } else {
        stream = openFlags(name, O_RDWR | O_CREAT, "r+b");
        if (!stream && handle->access == RtFileAccessAny) {
          stream = fopen(name, "rb" ZQ_NOINHERIT);
          if (stream)
            handle->access = RtFileAccessRead;
        }
      }
      break;
    case RtFileModeInput:
      stream = fopen(name, "rb" ZQ_NOINHERIT);
      break;
    case RtFileModeOutput:
      stream = fopen(name, "wb" ZQ_NOINHERIT);
      break;
    case RtFileModeAppend:
      stream = fopen(name, "ab" ZQ_NOINHERIT);
      break;
  }
  if (!stream)
    return openFailure(errno);
  // A directory opens as a stream here but is not a file.
  struct stat info;
  if (fstat(fileno(stream), &info) == 0 && S_ISDIR(info.st_mode)) {
    fclose(stream);
    return openFailure(EISDIR);
  }
  setvbuf(stream, nullptr, _IOFBF, kBufferSize);
  if (fseeko(stream, 0, SEEK_CUR) != 0) {
    handle->hooks = &kStreamHooks;
    handle->sizeAtOpen = 0;
    handle->stream = stream;
    if (handle->access == RtFileAccessAny)
      handle->access = RtFileAccessReadWrite;
    return 0;
  }
  if (mode == RtFileModeInput) {
    if (fseeko(stream, 0, SEEK_END) != 0 || (handle->sizeAtOpen = ftello(stream)) < 0) {
      fclose(stream);
      handle->sizeAtOpen = -1;
      return 1;
    }
    skipBom(stream, handle->encoding);
  }
  if (handle->sizeAtOpen == -1) {
    int64_t size = -1;
    if (mode == RtFileModeBinary || mode == RtFileModeRandom) {
      if (fseeko(stream, 0, SEEK_END) == 0)
        size = ftello(stream);
      if (size >= 0)
        skipBom(stream, handle->encoding);
    } else if (mode == RtFileModeAppend) {
      fseeko(stream, 0, SEEK_END);
      size = ftello(stream);
    } else {
      size = 0;
    }
    if (size < 0) {
      fclose(stream);
      return 1;
    }
    handle->sizeAtOpen = size;
  }
  handle->stream = stream;
  if (handle->access == RtFileAccessAny)
    handle->access = RtFileAccessReadWrite;
  if (strcasecmp(name, "CON") == 0)
    handle->deviceKind = RtDeviceDiskCon;
  return 0;
}

int32_t zq_hFileOpenPipe(RtFileHandle* handle, const char* command, size_t length) {
  (void)length;
  handle->hooks = &kPipeHooks;
  bool forWrite;
  switch (handle->mode) {
    case RtFileModeInput:
      if (handle->access == RtFileAccessAny)
        handle->access = RtFileAccessRead;
      if (handle->access != RtFileAccessRead)
        return 1;
      forWrite = false;
      break;
    case RtFileModeOutput:
      if (handle->access == RtFileAccessAny)
        handle->access = RtFileAccessWrite;
      if (handle->access != RtFileAccessWrite)
        return 1;
      forWrite = true;
      break;
    case RtFileModeBinary:
      if (handle->access == RtFileAccessAny)
        handle->access = RtFileAccessWrite;
      forWrite = handle->access == RtFileAccessWrite;
      break;
    default:
      return 1;
  }
  // The child sees what we have written so far.
  zq_hFileFlushAll();
  FILE* stream = zq_hPlatPipeOpen(command, forWrite);
  if (!stream)
    return 2;
  handle->stream = stream;
  handle->deviceKind = RtDevicePipe;
  return 0;
}

int32_t zq_hFileOpenCons(RtFileHandle* handle, const char* name, size_t length) {
  (void)name;
  (void)length;
  return openStd(handle, stdout);
}

int32_t zq_hFileOpenErr(RtFileHandle* handle, const char* name, size_t length) {
  (void)name;
  (void)length;
  return openStd(handle, stderr);
}

uint32_t zq_hParseEncoding(const char* text) {
  if (!text || strncasecmp(text, "UTF", 3) != 0)
    return RtFileEncodingAscii;
  text += 3;
  if (*text == '-')
    ++text;
  if (*text == '8')
    return RtFileEncodingUtf8;
  if (strcmp(text, "16") == 0)
    return RtFileEncodingUtf16;
  if (strcmp(text, "32") == 0)
    return RtFileEncodingUtf32;
  return RtFileEncodingAscii;
}

int32_t zq_hFileReadLineCore(FILE* stream, ZQSTRING* dst, char* (*reader)(char*, int, FILE*)) {
  if (!reader)
    reader = fgets;
  char buffer[kLinePiece];
  bool first = true;
  for (;;) {
    memset(buffer, 0, sizeof buffer);
    if (!reader(buffer, (int)sizeof buffer, stream)) {
      if (first)
        zq_StrDelete(dst);
      return 17;
    }
    int last = (int)sizeof buffer - 2;
    while (last >= 0 && buffer[last] == 0)
      --last;
    size_t length = (size_t)(last + 1);
    bool ended = false;
    if (last >= 0 && buffer[last] == '\n') {
      ended = true;
      length = (size_t)last;
      if (length > 0 && buffer[length - 1] == '\r')
        --length;
    } else if (last >= 0 && buffer[last] == '\r') {
      ended = true;
      length = (size_t)last;
      // The LF of a CR LF pair may start the next piece.
      int c = getc(stream);
      if (c != '\n' && c != EOF)
        ungetc(c, stream);
    }
    ZQSTRING piece = {};
    piece.data = buffer;
    piece.len = (decltype(piece.len))length;
    piece.size = (decltype(piece.size))length;
    if (first)
      zq_StrAssign(dst, -1, &piece, -1, 0);
    else
      zq_StrConcatAssign(dst, -1, &piece, -1, 0);
    first = false;
    if (ended)
      return 0;
  }
}
