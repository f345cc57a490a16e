// File helpers that go through the runtime's file numbers: existence tests
// and byte-order-mark detection at the start of a source file.
#include "base/util.h"

#include <sys/stat.h>

#include <string>

#include "base/text.h"
#include "zq.h"

namespace {

ZQSTRING viewDesc(std::string_view text) {
  auto length = static_cast<intptr_t>(text.size());
  return ZQSTRING{const_cast<char*>(text.data()), length, length};
}

}  // namespace

bool utilFileExists(std::string_view name) {
  // A directory opens for input too, but is not a file.
  std::string path(name);
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return false;
  int32_t fileNumber = zq_FileFree();
  if (fileNumber == 0) return false;
  ZQSTRING desc = viewDesc(path);
  if (zq_FileOpen(&desc, ZQ_FILE_MODE_INPUT, ZQ_FILE_ACCESS_ANY, ZQ_FILE_LOCK_SHARED, fileNumber, 0) != 0)
    return false;
  zq_FileClose(fileNumber);
  return true;
}

SourceEncoding utilDetectBom(int32_t fileNumber) {
  int64_t start = zq_FileTell(fileNumber);
  unsigned char mark[4] = {};
  if (zq_FileGetLarge(fileNumber, 0, mark, sizeof mark) != 0) return ENC_NONE;
  struct Bom {
    unsigned char bytes[4];
    int32_t length;
    SourceEncoding encoding;
  };
  // In order: the UTF-32 marks before the UTF-16 mark they begin with.
  static constexpr Bom boms[] = {
      {{0xFF, 0xFE, 0x00, 0x00}, 4, ENC_UTF32LE},
      {{0x00, 0x00, 0xFE, 0xFF}, 4, ENC_UTF32BE},
      {{0xEF, 0xBB, 0xBF, 0}, 3, ENC_UTF8},
      {{0xFF, 0xFE, 0, 0}, 2, ENC_UTF16LE},
      {{0xFE, 0xFF, 0, 0}, 2, ENC_UTF16BE},
  };
  for (const Bom& bom : boms) {
    bool match = true;
    for (int32_t i = 0; i < bom.length; i++) match = match && mark[i] == bom.bytes[i];
    if (!match) continue;
    if (bom.length != 4) zq_FileSeekLarge(fileNumber, start + bom.length);
    return bom.encoding;
  }
  zq_FileSeekLarge(fileNumber, start);
  return ENC_NONE;
}

namespace {

GrowBuf curDir;  // utilCurDir

}  // namespace

const char* utilCurDir() {
  ZQSTRING* dir = zq_CurDir();
  gbufAssignN(&curDir, utilStripTrailingSep(zstrView(dir)));
  zq_hStrDelTemp(dir);
  return curDir.data ? gbufText(&curDir) : "";
}

std::string_view utilPathRelativeToCurDir(std::string_view path) {
  std::string_view dir = utilCurDir();
  if (path.size() > dir.size() && path.starts_with(dir) && (path[dir.size()] == '/' || path[dir.size()] == '\\'))
    return path.substr(dir.size() + 1);
  return path;
}
