// 64-bit back end register allocation. Values of REG vregs live in sixteen
// general registers, looked up by vreg id; when none is free a victim goes
// to its spill slot and comes back on demand. A register is not told when
// its value is used for the last time: the tracker reads every emitted line
// and frees the registers the line reads (each vreg is read once).
//
// At every branch and label all values go to their slots, one slot per vreg
// for as long as the vreg lives, so every path that meets at a label leaves
// each value in the same place. Once its value has been read the vreg is
// dead and its slot goes to the next value spilled.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "backend/x64/x64.h"
#include "base/cfg.h"

const char* const x64RegNames64[18] = {"rax", "rbx", "rcx", "rdx", "rsi", "rdi", "rbp", "rsp", "r8",
                                       "r9",  "r10", "r11", "r12", "r13", "r14", "r15", "rip", "* X_Q"};
const char* const x64RegNames32[18] = {"eax", "ebx", "ecx",  "edx",  "esi",  "edi",  "ebp", "esp", "r8d",
                                       "r9d", "r10d", "r11d", "r12d", "r13d", "r14d", "r15d", "",   "* X_D"};
const char* const x64RegNames16[18] = {"ax",  "bx",   "cx",   "dx",   "si",   "di",   "bp", "sp",   "r8w",
                                       "r9w", "r10w", "r11w", "r12w", "r13w", "r14w", "r15w", "", "* X_W"};
const char* const x64RegNames8[18] = {"al",  "bl",   "cl",   "dl",   "sil",  "dil",  "bpl", "spl", "r8b",
                                      "r9b", "r10b", "r11b", "r12b", "r13b", "r14b", "r15b", "",   "* X_B"};

int32_t x64RegState[16];
uint32_t x64Pinned;

namespace {

constexpr X64Reg allocOrder[] = {X64_R11, X64_R10, X64_R8,  X64_R9,  X64_RDX, X64_RCX, X64_R12,
                                 X64_R13, X64_R14, X64_R15, X64_RBX, X64_RDI, X64_RSI};
constexpr int roundRobinSpan = 6;

int32_t cursor = -1;
int32_t tempCounter = 9'999'999;

std::vector<X64Reg> volatiles;   // argument registers in order, then r10, r11
std::vector<X64SpillSlot> slots; // every slot of the procedure
// Where each live vreg's slot stands in slots: the module's main procedure
// can spill hundreds of thousands of vregs.
std::unordered_map<int32_t, size_t> slotIndex;
std::vector<size_t> freeSlots;   // slots whose vreg is dead

}  // namespace

void x64ReleaseSlot(int32_t vreg) {
  auto it = slotIndex.find(vreg);
  if (it == slotIndex.end())
    return;
  X64SpillSlot& s = slots[it->second];
  s.vreg = X64_REG_FREE;
  s.holds = false;
  freeSlots.push_back(it->second);
  slotIndex.erase(it);
}

namespace {

// A register the line read: its value is dead.
void freeRead(int r) {
  if (x64RegState[r] == X64_REG_LOCKED)
    return;
  if (x64RegState[r] >= 0)
    x64ReleaseSlot(x64RegState[r]);
  x64RegState[r] = X64_REG_FREE;
}

bool isArgReg(X64Reg r) {
  size_t args = volatiles.size() - 2;
  return std::find(volatiles.begin(), volatiles.begin() + static_cast<long>(args), r) !=
         volatiles.begin() + static_cast<long>(args);
}

// A register that an allocation may not take or evict.
bool blocked(X64Reg r) {
  if (x64RegState[r] == X64_REG_LOCKED || x64RegState[r] == X64_REG_RESERVED)
    return true;
  if (x64Pinned & (1u << r))
    return true;
  return x64State.inCallSetup && isArgReg(r);
}

std::string offsetText(int32_t offset) { return std::to_string(offset); }

}  // namespace

void x64RegsModuleBegin() {
  std::fill(std::begin(x64RegState), std::end(x64RegState), X64_REG_FREE);
  x64RegState[X64_RBP] = X64_REG_RESERVED;
  x64RegState[X64_RSP] = X64_REG_RESERVED;
  x64Pinned = 0;
  if (x64State.sysV)
    volatiles = {X64_RDI, X64_RSI, X64_RDX, X64_RCX, X64_R8, X64_R9, X64_R10, X64_R11};
  else
    volatiles = {X64_RCX, X64_RDX, X64_R8, X64_R9, X64_R10, X64_R11};
  slots.clear();
  slotIndex.clear();
  freeSlots.clear();
}

void x64RegsProcBegin() {
  for (int r = 0; r < 16; r++)
    if (x64RegState[r] != X64_REG_RESERVED)
      x64RegState[r] = X64_REG_FREE;
  x64Pinned = 0;
  slots.clear();
  slotIndex.clear();
  freeSlots.clear();
  x64State.usedRegs = 0;
}

const std::vector<X64Reg>& x64Volatiles() { return volatiles; }

namespace {

// The register state of the procedure set aside.
struct HeldRegs {
  int32_t state[16] = {};
  uint32_t pinned = 0;
  int32_t cursor = -1;
  std::vector<X64SpillSlot> slots;
  std::unordered_map<int32_t, size_t> slotIndex;
  std::vector<size_t> freeSlots;
};
HeldRegs held;

}  // namespace

void x64RegsSetAside() {
  std::copy(std::begin(x64RegState), std::end(x64RegState), std::begin(held.state));
  held.pinned = x64Pinned;
  held.cursor = cursor;
  held.slots.swap(slots);
  held.slotIndex.swap(slotIndex);
  held.freeSlots.swap(freeSlots);
  x64RegsProcBegin();
}

void x64RegsTakeUp() {
  std::copy(std::begin(held.state), std::end(held.state), std::begin(x64RegState));
  x64Pinned = held.pinned;
  cursor = held.cursor;
  slots.swap(held.slots);
  slotIndex.swap(held.slotIndex);
  freeSlots.swap(held.freeSlots);
  held = HeldRegs{};
}


X64Reg x64AllocReg(int32_t vreg, int64_t requested) {
  X64Reg result = X64_KREG_XXX;
  if (requested < 0) {
    for (X64Reg r : allocOrder)
      if (x64RegState[r] == X64_REG_FREE && !blocked(r)) {
        result = r;
        break;
      }
    if (result == X64_KREG_XXX) {
      for (int tries = 0; tries < roundRobinSpan && result == X64_KREG_XXX; tries++) {
        cursor = (cursor + 1) % roundRobinSpan;
        if (!blocked(allocOrder[cursor]))
          result = allocOrder[cursor];
      }
      // Every round-robin candidate is in use by this operation or a call:
      // any other register will do.
      for (size_t i = roundRobinSpan; result == X64_KREG_XXX && i < std::size(allocOrder); i++)
        if (!blocked(allocOrder[i]))
          result = allocOrder[i];
      if (result == X64_KREG_XXX) {
        x64EmitError("no register left to allocate");
        return X64_KREG_XXX;
      }
      x64SpillReg(result);
    }
  } else {
    result = static_cast<X64Reg>(requested);
    if (x64RegState[result] >= 0)
      x64SpillReg(result);
  }
  x64RegState[result] = vreg;
  x64State.usedRegs |= 1u << result;
  return result;
}

X64SpillSlot* x64SlotOf(int32_t vreg) {
  auto it = slotIndex.find(vreg);
  return it == slotIndex.end() ? nullptr : &slots[it->second];
}

X64Reg x64FindReg(int32_t vreg) {
  for (int r = 0; r < 16; r++)
    if (x64RegState[r] == vreg)
      return static_cast<X64Reg>(r);
  return X64_KREG_XXX;
}

X64Reg x64RegOfVreg(int32_t vreg) {
  X64Reg r = x64FindReg(vreg);
  if (r != X64_KREG_XXX)
    return r;
  // A slot that this path did not fill can still hold the value that
  // another path into the label brought: every path fills the same slot.
  if (X64SpillSlot* s = x64SlotOf(vreg)) {
    int32_t offset = s->offset;
    s->holds = false;
    r = x64AllocReg(vreg, -1);
    // The line only writes r: the tracker has nothing to free (mode 2).
    x64EmitLine(std::string("mov ") + x64RegNames64[r] + ", QWORD PTR " + offsetText(offset) + "[rbp]", 2);
    return r;
  }
  x64EmitError("virtual register=" + std::to_string(vreg) + " no real register corresponding, using KREG_XXX");
  return X64_KREG_XXX;
}

int32_t x64NewTempVreg() { return ++tempCounter; }

std::string x64NewTempReg() { return x64RegNames64[x64AllocReg(x64NewTempVreg(), -1)]; }

X64SpillSlot* x64SpillSlotFor(X64Reg reg) {
  int32_t vreg = x64RegState[reg];
  if (X64SpillSlot* s = x64SlotOf(vreg))
    return s;
  if (!freeSlots.empty()) {
    size_t index = freeSlots.back();
    freeSlots.pop_back();
    slots[index].vreg = vreg;
    slotIndex.emplace(vreg, index);
    return &slots[index];
  }
  x64State.frameSize += 8;
  if (x64State.spillLimit != 0 && x64State.frameSize == x64State.spillLimit)
    x64EmitError("Spilling overflow when proc calling");
  slotIndex.emplace(vreg, slots.size());
  slots.push_back({static_cast<int32_t>(slots.size() + 1), vreg, static_cast<int32_t>(-x64State.frameSize), false});
  x64State.spillCount = static_cast<int32_t>(slots.size());
  return &slots.back();
}

void x64SpillSlotRanges(std::vector<std::pair<int64_t, int64_t>>& out) {
  for (const X64SpillSlot& s : slots)
    out.emplace_back(s.offset, 8);
}

void x64SpillReg(X64Reg reg) {
  if (x64RegState[reg] < 0)
    return;
  X64SpillSlot* s = x64SpillSlotFor(reg);
  // Free before the store is written: the tracker must not take the store
  // for the value's last read and give its slot away.
  s->holds = true;
  x64RegState[reg] = X64_REG_FREE;
  x64EmitLine("mov QWORD PTR " + offsetText(s->offset) + "[rbp], " + x64RegNames64[reg], 2);
}

void x64SpillVolatiles() {
  for (X64Reg r : volatiles)
    if (x64RegState[r] >= 0)
      x64SpillReg(r);
}

void x64SpillAll() {
  for (int r = 1; r < 16; r++)
    if (x64RegState[r] >= 0 && !(x64Pinned & (1u << r)))
      x64SpillReg(static_cast<X64Reg>(r));
}

void x64LockArgRegs(int flag) {
  // Every call passes twice: one state goes to the other, without a branch.
  int32_t from = flag == 0 ? X64_REG_FREE : X64_REG_LOCKED;
  int32_t to = flag == 0 ? X64_REG_LOCKED : X64_REG_FREE;
  const X64Reg* args = volatiles.data();
  size_t count = volatiles.size() > 2 ? volatiles.size() - 2 : 0;
  for (size_t i = 0; i < count; i++) {
    int32_t& state = x64RegState[args[i]];
    state = state == from ? to : state;
  }
}

void x64DropVreg(int32_t vreg) {
  x64ForgetOwnDesc(vreg);
  for (int r = 0; r < 16; r++)
    x64RegState[r] = x64RegState[r] == vreg ? X64_REG_FREE : x64RegState[r];
  if (X64SpillSlot* s = x64SlotOf(vreg))
    s->holds = false;
}

void x64EmitHelperCall(const std::string& name, IrVreg* result, X64Reg reg) {
  if (result != nullptr)
    x64RegState[reg] = X64_REG_FREE;
  x64SpillVolatiles();
  if (x64State.callArgSlots == 0)
    x64State.callArgSlots = 1;
  std::string target = name;
  if (x64State.sysV && cfgGetOption(CFG_OPT_OUTTYPE) == CFG_OUT_DYNAMICLIB)
    target += "@PLT";
  x64EmitLine("call " + target, 0);
  if (result != nullptr)
    x64RegState[reg] = static_cast<int32_t>(result->regNum);
}

// ---- the register-use tracker --------------------------------------------------

namespace {

// The tracker reads every line the back end writes, so it works on views of
// the line and compares mnemonics and register names as small integers.
struct TokenChars {
  bool is[256] = {};
  constexpr TokenChars() {
    for (int c = 0; c < 256; c++)
      is[c] = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$' ||
              c == '.';
  }
};
constexpr TokenChars tokenChars;

bool tokenChar(char c) { return tokenChars.is[static_cast<unsigned char>(c)]; }

// Up to four characters as one number; longer words are no register name.
constexpr uint32_t packWord(std::string_view w) {
  uint32_t v = 0;
  for (char c : w)
    v = (v << 8) | static_cast<unsigned char>(c);
  return v;
}

const char* const* nameTables[] = {x64RegNames64, x64RegNames32, x64RegNames16, x64RegNames8};

// Every name of rbx..r15 in every width, in a table indexed by a hash of
// the packed name; the slot after a taken one takes the next name.
struct NamedRegs {
  static constexpr uint32_t size = 256;
  uint32_t word[size] = {};
  int8_t reg[size] = {};
  static uint32_t slotOf(uint32_t key) { return (key * 0x9E3779B1u) >> 24; }
  NamedRegs() {
    for (int r = 1; r < 16; r++)
      for (const char* const* names : nameTables) {
        uint32_t key = packWord(names[r]);
        uint32_t at = slotOf(key);
        while (word[at] != 0)
          at = (at + 1) % size;
        word[at] = key;
        reg[at] = static_cast<int8_t>(r);
      }
  }
};

// The register a word names, -1 for any other word.
int registerOf(std::string_view w) {
  if (w.size() < 2 || w.size() > 4)
    return -1;
  // Every name starts with one of these: most words go without a search.
  switch (w[0]) {
    case 'r': case 'e': case 'b': case 'c': case 'd': case 's': break;
    default: return -1;
  }
  static const NamedRegs table;
  uint32_t key = packWord(w);
  for (uint32_t at = NamedRegs::slotOf(key); table.word[at] != 0; at = (at + 1) % NamedRegs::size)
    if (table.word[at] == key)
      return table.reg[at];
  return -1;
}

// Where a text stands in the line as a word of its own; npos when it does
// not. Symbol names that contain it ("idiv", "cvtsi2sd", "label_rdi") do
// not count.
size_t findToken(std::string_view line, std::string_view name) {
  size_t n = name.size();
  if (n == 0)
    return std::string_view::npos;
  for (size_t at = line.find(name); at != std::string_view::npos; at = line.find(name, at + 1)) {
    bool startOk = at == 0 || !tokenChar(line[at - 1]);
    bool endOk = at + n >= line.size() || !tokenChar(line[at + n]);
    if (startOk && endOk)
      return at;
  }
  return std::string_view::npos;
}

// The registers rax..r15 whose names (in any width) stand in the line as
// words of their own, and those of them that stand as a first operand: the
// line is split into words once instead of searched for every name.
struct RegWords {
  uint32_t named = 0;
  uint32_t destination = 0;
};

RegWords regWords(std::string_view line) {
  RegWords words;
  size_t i = 0;
  while (i < line.size()) {
    if (!tokenChar(line[i])) {
      i++;
      continue;
    }
    size_t start = i;
    while (i < line.size() && tokenChar(line[i]))
      i++;
    int r = registerOf(line.substr(start, i - start));
    if (r < 0)
      continue;
    words.named |= 1u << r;
    size_t after = i;
    while (after < line.size() && line[after] == ' ')
      after++;
    if (after < line.size() && line[after] == ',')
      words.destination |= 1u << r;
  }
  return words;
}

// Mnemonics whose operands the tracker reads; every other line reads no
// value that a vreg holds.
bool examined(std::string_view mnemonic) {
  if (mnemonic.size() >= 2 && mnemonic[0] == 'o' && mnemonic[1] == 'r')
    return true;
  if (mnemonic.size() < 3)
    return false;
  switch (packWord(mnemonic.substr(0, 3))) {
    case packWord("mov"): case packWord("lea"): case packWord("cmp"): case packWord("add"): case packWord("sub"):
    case packWord("imu"): case packWord("idi"): case packWord("div"): case packWord("shl"): case packWord("shr"):
    case packWord("sar"): case packWord("and"): case packWord("xor"): case packWord("cal"): case packWord("jmp"):
    case packWord("pus"): case packWord("tes"): case packWord("cvt"):
      return true;
    default:
      return false;
  }
}

}  // namespace

namespace {

std::string_view trimBlanks(std::string_view s) {
  size_t b = 0;
  size_t e = s.size();
  while (b < e && s[b] == ' ')
    b++;
  while (e > b && s[e - 1] == ' ')
    e--;
  return s.substr(b, e - b);
}

// The peephole's split: the mnemonic up to the first blank, the first
// operand up to the first comma, the second up to a comment.
void splitOperands(std::string_view text, X64LineFacts& facts) {
  size_t blank = text.find(' ');
  size_t comma = text.find(',');
  size_t hash = text.find('#');
  size_t end = hash != std::string_view::npos ? (hash == 0 ? 0 : hash - 1) : text.size();
  std::string_view o1, o2;
  if (blank != std::string_view::npos) {
    if (comma != std::string_view::npos)
      o1 = trimBlanks(text.substr(blank + 1, comma - blank - 1));
    else
      o1 = trimBlanks(text.substr(blank + 1, end > blank ? end - blank - 1 : 0));
  }
  if (comma != std::string_view::npos)
    o2 = trimBlanks(text.substr(comma + 1, end > comma ? end - comma - 1 : std::string_view::npos));
  else
    o2 = trimBlanks(text.substr(0, end));
  facts.mnemonicLen = static_cast<uint32_t>(std::min(blank, text.size()));
  facts.o1At = o1.empty() ? 0 : static_cast<uint32_t>(o1.data() - text.data());
  facts.o1Len = static_cast<uint32_t>(o1.size());
  facts.o2At = o2.empty() ? 0 : static_cast<uint32_t>(o2.data() - text.data());
  facts.o2Len = static_cast<uint32_t>(o2.size());
}

X64LineFacts readLine(std::string_view raw) {
  X64LineFacts facts;
  splitOperands(raw, facts);
  std::string_view line = raw.substr(0, raw.find('#'));
  size_t first = line.find_first_not_of(' ');
  if (first == std::string_view::npos)
    return facts;
  line.remove_prefix(first);
  while (!line.empty() && line.back() == ' ')
    line.remove_suffix(1);
  std::string_view m = line.substr(0, 3);
  std::string_view mnemonic = line.substr(0, line.find(' '));
  if (m == "inc" || m == "dec" || m == "not" || m == "neg") {
    if (line.find('[') == std::string_view::npos)
      return facts;
  } else if (!examined(mnemonic)) {
    return facts;
  }
  facts.examined = true;
  facts.compare = m == "cmp";
  facts.arith = m == "add" || m == "sub" || m == "imu";
  RegWords words = regWords(line);
  facts.named = words.named;
  facts.destination = words.destination;
  for (uint32_t left = words.named & words.destination; left != 0; left &= left - 1) {
    int r = std::countr_zero(left);
    char self[16];
    std::string_view name = x64RegNames64[r];
    size_t n = 0;
    for (char c : name)
      self[n++] = c;
    self[n++] = ',';
    self[n++] = ' ';
    for (char c : name)
      self[n++] = c;
    if (findToken(line, std::string_view(self, n)) != std::string_view::npos)
      facts.selfMove |= 1u << r;
  }
  return facts;
}

// The back end writes the same lines over and over (loads and stores of
// the same frame slots, the same calls): what a line says is looked up by
// its text before it is read again.
struct FactsCache {
  static constexpr int bits = 12;
  static constexpr size_t size = size_t{1} << bits;
  // Lines of up to this many bytes (nearly all) are kept in the entry.
  static constexpr size_t room = 54;
  struct Entry {
    X64LineFacts facts;
    uint16_t len = 0;
    char text[room] = {};
  };
  // Zero at start-up, with no constructor to guard on every lookup.
  Entry entries[size];
};
FactsCache cache;

uint64_t textHash(std::string_view text) {
  uint64_t h = 0x9E3779B97F4A7C15ull ^ text.size();
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, text.data() + i, 8);
    h = (h ^ w) * 0xFF51AFD7ED558CCDull;
  }
  uint64_t tail = 0;
  if (text.size() >= 8 && i < text.size())
    std::memcpy(&tail, text.data() + text.size() - 8, 8);  // the last 8 bytes, overlapping
  else
    for (size_t k = text.size(); k > i; k--)
      tail = (tail << 8) | static_cast<unsigned char>(text[k - 1]);
  h = (h ^ tail) * 0xC4CEB9FE1A85EC53ull;
  return h ^ (h >> 29);
}

// The slot from the hash's top bits, mixed once more: its low bits depend
// on the low bytes of the text alone, which many lines share.
size_t slotOf(std::string_view text) {
  return static_cast<size_t>((textHash(text) * 0x9E3779B97F4A7C15ull) >> (64 - FactsCache::bits));
}

// The line with every digit of its operands made 0, except in the words
// that start with r (r8 to r15 and their parts): a register name with a
// digit in it starts so, and no word without a register name gains one,
// nor does a blank, comma or # move. So the line of that shape says what
// the line says. Into room; the line itself when no digit changes or the
// line does not start with its mnemonic.
// Bit 7 of each byte of w that is a digit 1-9 (no byte of 128 or more).
uint64_t nonzeroDigits(uint64_t w) {
  constexpr uint64_t ones = 0x0101010101010101ull;
  uint64_t low = w & (0x7F * ones);
  uint64_t atLeast1 = low + (0x80 - '1') * ones;
  uint64_t past9 = low + (0x80 - '9' - 1) * ones;
  return atLeast1 & ~past9 & ~w & (0x80 * ones);
}

// Lines are scanned eight bytes at a time for a digit 1-9; only the words
// that hold one are walked.
std::string_view shapeOf(std::string_view line, char* room) {
  if (line.empty() || line[0] < 'a' || line[0] > 'z')
    return line;
  size_t i = line.find(' ');
  if (i == std::string_view::npos)
    return line;
  const char* text = line.data();
  size_t size = line.size();
  bool changed = false;
  while (i < size) {
    uint64_t found;
    if (i + 8 <= size) {
      uint64_t w;
      std::memcpy(&w, text + i, 8);
      found = nonzeroDigits(w);
      if (found == 0) {
        i += 8;
        continue;
      }
      i += static_cast<size_t>(std::countr_zero(found)) / 8;
    } else if (text[i] <= '0' || text[i] > '9') {
      i++;
      continue;
    }
    // A digit: its word keeps its digits when it starts with r.
    size_t start = i;
    while (start > 0 && tokenChar(text[start - 1]))
      start--;
    size_t end = i;
    while (end < size && tokenChar(text[end]))
      end++;
    if (text[start] != 'r') {
      if (!changed) {
        x64CopyShort(room, text, size);
        changed = true;
      }
      for (size_t k = i; k < end; k++)
        if (text[k] > '0' && text[k] <= '9')
          room[k] = '0';
    }
    i = end;
  }
  return changed ? std::string_view(room, size) : line;
}

bool oneWord(std::string_view s) {
  for (char c : s)
    if (!tokenChar(c))
      return false;
  return true;
}

}  // namespace

namespace {

// Out of the lookup, which most lines leave with a hit: the lookup then
// has little to save and restore.
[[gnu::noinline]] const X64LineFacts& missed(std::string_view raw, FactsCache::Entry& e) {
  // Frame offsets, literal and label numbers make lines that differ in
  // their digits alone, and say the same: the line is looked up again by
  // its shape before it is read.
  char shape[FactsCache::room];
  std::string_view key = shapeOf(raw, shape);
  FactsCache::Entry* same = nullptr;
  if (key.data() == shape) {
    FactsCache::Entry& s = cache.entries[slotOf(key)];
    if (s.len == key.size() && std::memcmp(s.text, key.data(), key.size()) == 0)
      same = &s;
  }
  X64LineFacts facts = same != nullptr ? same->facts : readLine(raw);
  x64CopyShort(e.text, raw.data(), raw.size());
  e.len = static_cast<uint16_t>(raw.size());
  e.facts = facts;
  if (key.data() == shape && same == nullptr) {
    FactsCache::Entry& s = cache.entries[slotOf(key)];
    x64CopyShort(s.text, key.data(), key.size());
    s.len = static_cast<uint16_t>(key.size());
    s.facts = facts;
  }
  return e.facts;
}

}  // namespace

const X64LineFacts& x64LineFacts(std::string_view raw) {
  // Labels, directives and conditional jumps name no register the tracker
  // frees, and the peephole reads no operand of theirs: they carry unique
  // names, so they would only miss the cache.
  static const X64LineFacts nothing{};
  if (!raw.empty() && (raw[0] == '.' || (raw[0] == 'j' && raw.substr(0, 3) != "jmp")))
    return nothing;
  // A jump to a label: every label is jumped to from a line of its own, so
  // this too would only miss. Its one word is the label, no register.
  if (raw.size() > 5 && raw.substr(0, 5) == "jmp ." && oneWord(raw.substr(5))) {
    static X64LineFacts jump;
    jump = X64LineFacts{};
    splitOperands(raw, jump);
    jump.examined = true;
    return jump;
  }
  if (raw.empty() || raw.size() > FactsCache::room) {
    static X64LineFacts read;
    read = readLine(raw);
    return read;
  }
  FactsCache::Entry& e = cache.entries[slotOf(raw)];
  if (e.len != raw.size() || std::memcmp(e.text, raw.data(), raw.size()) != 0)
    return missed(raw, e);
  return e.facts;
}

void x64TrackRegisters(std::string_view raw) { x64TrackLine(x64LineFacts(raw)); }

void x64TrackLine(const X64LineFacts& facts) {
  if (!facts.examined)
    return;
  // A read frees only a register that holds a value; a compare also notes
  // its first operand, whatever that holds.
  uint32_t named = facts.named;
  if (!facts.compare)
    for (uint32_t left = named; left != 0; left &= left - 1)
      if (x64RegState[std::countr_zero(left)] < 0)
        named &= ~(left & -left);
  // Registers in order, as each may end the walk.
  for (uint32_t left = named; left != 0; left &= left - 1) {
    int r = std::countr_zero(left);
    if (x64RegState[r] == X64_REG_RESERVED)
      continue;
    if (facts.destination & (1u << r)) {
      if (facts.arith)
        continue;
      if (facts.compare) {
        x64State.cmpReg = r;
        x64State.cmpVreg = x64RegState[r];
        x64State.cmpCountdown = 2;
        freeRead(r);
        continue;
      }
      if (facts.selfMove & (1u << r)) {
        freeRead(r);
        return;
      }
      continue;
    }
    // An argument register being loaded for a call stays locked.
    freeRead(r);
  }
}
