// Reading compile-time information back: the ".zqctinf" section of COFF
// objects, alone or as the "__zq_ct.inf" member at the front of an archive,
// holds the libraries, paths and options the object's compile recorded; the
// driver adds them to the run. Every offset is checked against the bytes
// read, so a damaged or foreign file only means that nothing is found.
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "base/cfg.h"
#include "base/diag.h"
#include "driver/drv.h"

namespace {

// Locates the recorded entries in a file's bytes and turns them into driver settings. A scan
// function resets the one shared reader, loads the bytes and lets findMember and findSection
// narrow them to the payload; ctinfoNextEntry then hands out entries until CTINFO_END, and
// drvApplyCtInfo acts on them. Since a new scan discards the previous file's state, each file must
// be drained before the next is scanned.
struct CtInfoReader {
  std::string libraryBytes;    // the whole archive while a library is read
  std::string ownObjectBytes;  // the whole object file when one is read alone
  // This view and payload point into one of the two strings above, so they are valid only while
  // that string is left unchanged.
  std::string_view objectBytes;
  std::string_view payload;
  // Offset in payload of the next unread byte.
  size_t position;
  std::string fileName;
  bool tagged;
  int32_t currentTag;  // -1 between sections
};

CtInfoReader reader{};

// The index is the entry kind that nextPlain returns, so both arrays must keep the order of the
// CTINFO_ values.
constexpr const char* optionTexts[] = {"-l", "-p", "-mt", "-gfx", "-lang"};
constexpr bool optionHasValue[] = {true, true, false, false, true};

// A file that can't be opened or read gives empty bytes, in which the finders find nothing.
std::string readWhole(std::string_view fileName) {
  std::ifstream in(std::string(fileName), std::ios::binary);
  if (!in) return {};
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return {};
  return bytes;
}

// Little-endian, with no bounds check: the caller makes sure the bytes exist. The bytes 64 86 give
// 0x8664; without the unsigned cast, 86 could be sign-extended and spoil the result.
uint32_t get16(std::string_view bytes, size_t at) {
  auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])); };
  return b(0) | b(1) << 8;
}

uint32_t get32(std::string_view bytes, size_t at) { return get16(bytes, at) | get16(bytes, at + 2) << 16; }

void resetReader(std::string_view fileName) {
  reader = CtInfoReader{};
  reader.fileName = fileName;
  reader.currentTag = -1;
}

void findSection() {
  std::string_view bytes = reader.objectBytes;
  if (bytes.size() < 20) return;
  uint32_t machine = get16(bytes, 0);
  // Offset 16 holds the optional header's size. It must be 0, because the section table is looked
  // for directly after the 20-byte header.
  if ((machine != 0x14C && machine != 0x8664) || get16(bytes, 16) != 0) return;
  uint32_t count = get16(bytes, 2);
  for (uint32_t i = 0; i < count; ++i) {
    // Section headers take 40 bytes each, so the one at index 2 starts at 100.
    size_t entry = 20 + size_t{40} * i;
    if (entry + 40 > bytes.size()) return;
    // The name fills its eight-byte field completely, so there is no NUL to compare.
    if (bytes.substr(entry, 8) != std::string_view(".zqctinf", 8)) continue;
    uint64_t size = get32(bytes, entry + 16);
    uint64_t offset = get32(bytes, entry + 20);
    // Both values are 32 bits wide held in 64, so the sum cannot wrap and slip past the check.
    if (offset + size > bytes.size()) return;
    reader.payload = bytes.substr(offset, size);
    reader.tagged = !reader.payload.empty() && reader.payload[0] == 0x10;
    // A leading 0x10 marks the tagged layout and is stepped over; a plain payload is read from its
    // first byte.
    reader.position = reader.tagged ? 1 : 0;
    return;
  }
}

std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// The archive's decimal size field; a negative size counts as 0.
uint64_t memberSize(std::string_view field) {
  field = trimBlanks(field);
  while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
  if (!field.empty() && field.front() == '-') return 0;
  if (!field.empty() && field.front() == '+') field.remove_prefix(1);
  uint64_t size = 0;
  for (char c : field) {
    if (c < '0' || c > '9') break;
    size = size * 10 + static_cast<uint64_t>(c - '0');
    // Stops long before the multiplication by ten could overflow.
    if (size > (uint64_t{1} << 48)) break;
  }
  return size;
}

void findMember() {
  std::string_view bytes = reader.libraryBytes;
  if (bytes.substr(0, 8) != "!<arch>\n") return;
  size_t at = 8;
  while (at + 60 <= bytes.size()) {
    std::string_view name = trimBlanks(bytes.substr(at, 16));
    uint64_t size = memberSize(bytes.substr(at + 48, 10));
    size_t data = at + 60;
    // A size that runs past the end is cut to the bytes present. The loop condition guarantees
    // that data is within bytes, so the subtraction cannot wrap.
    if (size > bytes.size() - data) size = bytes.size() - data;
    if (name == "__zq_ct.inf" || name == "__zq_ct.inf/") {
      if (size > 0) {
        reader.objectBytes = bytes.substr(data, size);
        findSection();
      }
      return;
    }
    // Only the archiver's own tables may come before the member.
    if (name != "/" && name != "//" && name != "__.SYMDEF") return;
    at = data + size;
    // Members start at even offsets: data at 68 with size 5 ends at 73, and the next header is at
    // 74.
    at += at & 1;
  }
}

// The NUL-terminated string at the read position; one that runs to the end
// of the payload reads as empty.
std::string readString() {
  // Clamped because substr throws when the start lies beyond the end.
  std::string_view rest = reader.payload.substr(std::min(reader.position, reader.payload.size()));
  size_t end = rest.find('\0');
  if (end == std::string_view::npos) {
    reader.position = reader.payload.size();
    return {};
  }
  reader.position += end + 1;
  return std::string(rest.substr(0, end));
}

// Plain layout: an option string, followed by a value string where the option has one. The bytes
// "-l", NUL, "m", NUL give CTINFO_LIB with the value "m" and leave the position at 5.
int32_t nextPlain(std::string& value) {
  if (reader.position >= reader.payload.size()) return CTINFO_END;
  std::string text = readString();
  for (int32_t kind = 0; kind < 5; ++kind) {
    if (text != optionTexts[kind]) continue;
    if (optionHasValue[kind]) value = readString();
    return kind;
  }
  // After an unknown option it is unclear whether a value follows, so the rest of the payload is
  // given up.
  reader.position = reader.payload.size();
  return CTINFO_END;
}

// Tagged layout: a section is a tag byte, then entries that each have a non-zero byte before their
// string, then a zero byte. After the 0x10, the bytes 01 01 "m" 00 00 give one library "m": the
// first 00 ends the string, the second the section. currentTag keeps the section open between
// calls.
int32_t nextTagged(std::string& value) {
  std::string_view payload = reader.payload;
  while (true) {
    if (reader.position >= payload.size()) return CTINFO_END;
    if (reader.currentTag == -1) {
      auto tag = static_cast<unsigned char>(payload[reader.position++]);
      if (tag == 0 || tag > 3) {
        reader.position = payload.size();
        return CTINFO_END;
      }
      reader.currentTag = tag;
      continue;
    }
    if (payload[reader.position++] == 0) {
      reader.currentTag = -1;
      continue;
    }
    std::string text = readString();
    if (reader.currentTag == 1 || reader.currentTag == 2) {
      value = text;
      return reader.currentTag == 1 ? CTINFO_LIB : CTINFO_PATH;
    }
    // Tag 3 holds options. Only "-lang" with a value and "-mt" yield an entry; other texts are
    // passed over and the loop goes on.
    if (text == "-lang") {
      value = readString();
      if (!value.empty()) return CTINFO_LANG;
    } else if (text == "-mt") {
      return CTINFO_MT;
    }
  }
}

void warnMixed(int32_t number) { diagWarningEx(number, reader.fileName.c_str(), -1, 1, nullptr); }

}  // namespace

const char* ctinfoOptionText(int32_t kind) {
  return kind >= 0 && kind < 5 ? optionTexts[kind] : "";
}

void ctinfoScanObjectBytes(std::string_view fileName, std::string bytes) {
  resetReader(fileName);
  reader.ownObjectBytes = std::move(bytes);
  // Taken only after the move, since moving a short string can change where its characters are
  // stored.
  reader.objectBytes = reader.ownObjectBytes;
  findSection();
}

void ctinfoScanLibraryBytes(std::string_view fileName, std::string bytes) {
  resetReader(fileName);
  reader.libraryBytes = std::move(bytes);
  findMember();
}

void ctinfoScanObject(std::string_view fileName) { ctinfoScanObjectBytes(fileName, readWhole(fileName)); }

void ctinfoScanLibrary(std::string_view fileName) { ctinfoScanLibraryBytes(fileName, readWhole(fileName)); }

// The first directory that has the file decides, even if that archive holds no information. If
// none has it, the reader keeps its state, which drvReadCtInfo relies on being empty after the
// previous drvApplyCtInfo.
void ctinfoFindLibrary(std::string_view name, const NameSet* paths) {
  std::string file = "lib" + std::string(name) + ".a";
  for (NameSetItem* item = nameSetFirst(paths); item; item = nameSetNext(item)) {
    std::string dir(item->text.data, static_cast<size_t>(item->text.len));
    std::string path = dir.empty() || dir.back() == '/' ? dir + file : dir + "/" + file;
    struct stat info;
    if (stat(path.c_str(), &info) != 0) continue;
    ctinfoScanLibrary(path);
    return;
  }
}

int32_t ctinfoNextEntry(std::string& value) {
  value.clear();
  if (reader.payload.empty()) return CTINFO_END;
  return reader.tagged ? nextTagged(value) : nextPlain(value);
}

const std::string& ctinfoSourceName() { return reader.fileName; }

void ctinfoRelease() {
  // The name is moved out first because resetReader overwrites the reader that holds it. It is
  // then put back, so ctinfoSourceName still answers after the bytes are freed.
  std::string name = std::move(reader.fileName);
  resetReader(name);
}

void drvApplyCtInfo() {
  DriverContext& d = drvCtx;
  std::string value;
  for (int32_t kind; (kind = ctinfoNextEntry(value)) != CTINFO_END;) {
    switch (kind) {
    case CTINFO_LIB:
      if (!value.empty()) nameSetAdd(&d.finalLibraries, value, 0);
      break;
    case CTINFO_PATH:
      if (!value.empty()) nameSetAdd(&d.finalLibraryPaths, value, 0);
      break;
    case CTINFO_MT:
      // Setting mtGiven below makes this warning appear once at most, however many files carry the
      // entry.
      if (d.mtGiven) break;
      warnMixed(WARN_MIXED_MT);
      d.mtGiven = -1;
      cfgSetOption(CFG_OPT_MULTITHREADED, -1);
      break;
    case CTINFO_GFX: cfgSetOption(CFG_OPT_GFX, -1); break;
    case CTINFO_LANG: {
      int32_t dialect = cfgFindDialect(value);
      // An unknown dialect name counts as dialect 0.
      if (dialect < 0) dialect = 0;
      if (dialect == d.cmdLineDialect) break;
      warnMixed(WARN_MIXED_LANG);
      // The file's dialect becomes the one compared from here on: with 0 in force, a first file
      // with 2 warns, and a second with 2 is silent.
      d.cmdLineDialect = dialect;
      cfgSetOption(CFG_OPT_LANG, dialect);
      break;
    }
    default: break;
    }
  }
  ctinfoRelease();
}

void drvReadCtInfo() {
  DriverContext& d = drvCtx;
  // Objects come first, so that the libraries and paths they name are in the sets before the walk
  // below searches them.
  for (const std::string& object : d.objectFiles) {
    ctinfoScanObject(object);
    drvApplyCtInfo();
  }
  // Libraries that the information adds join the end of the set and are
  // visited by this same walk, so dependencies are followed, each once.
  for (NameSetItem* item = nameSetFirst(&d.finalLibraries); item; item = nameSetNext(item)) {
    // Entries added by drvApplyCtInfo carry 0 and are therefore searched; those with another value
    // are passed over.
    if (item->value != 0) continue;
    ctinfoFindLibrary(std::string_view(item->text.data, static_cast<size_t>(item->text.len)),
                      &d.finalLibraryPaths);
    drvApplyCtInfo();
  }
  for (const std::string& library : d.libraryFiles) {
    ctinfoScanLibrary(library);
    drvApplyCtInfo();
  }
}
