// String descriptors, assignment, concatenation, comparison and the pool.
#include <string.h>

#include <random>

#include "rt_test_util.h"

namespace {

using RtStr = RtPoolTest;

// The kind decides the pointer and size pair a routine gets: plain zero-terminated text goes with
// size 0, a descriptor with size -1, and the null kind is a null pointer with size 0.
enum SrcKind { SRC_ZSTRING, SRC_VAR, SRC_TEMP, SRC_NULL };

// Passes text as the given kind of source; a var source is freed afterwards.
struct Source {
  // Filled for SRC_VAR only. It starts as an empty descriptor so that the destructor can delete it
  // whatever the kind was.
  ZQSTRING var = {nullptr, 0, 0};
  const void* ptr = nullptr;
  intptr_t size = 0;
  // For SRC_ZSTRING the caller's pointer is kept, not a copy, so text must outlive the Source. A
  // null text may only come with SRC_NULL.
  Source(SrcKind kind, const char* text) {
    switch (kind) {
    case SRC_ZSTRING:
      ptr = text;
      break;
    case SRC_VAR:
      zq_StrAssign(&var, -1, text, 0, 0);
      ptr = &var;
      size = -1;
      break;
    // The destructor does not release this one: giving the temporary back is left to the routine
    // that receives it.
    case SRC_TEMP:
      ptr = rtTemp(text);
      size = -1;
      break;
    case SRC_NULL:
      break;
    }
  }
  ~Source() { zq_StrDelete(&var); }
};

// Each row runs twice, once over a destination that already holds the old text and once through
// zq_StrInit on an empty descriptor, where the row's before text plays no part.
TEST_F(RtStr, AssignToDescriptor) {
  struct Row {
    const char* before;
    SrcKind kind;
    const char* src;
    const char* after;
  };
  const Row rows[] = {
      {"", SRC_ZSTRING, "hello", "hello"},    {"old text", SRC_ZSTRING, "new", "new"},
      {"abc", SRC_ZSTRING, "xyz", "xyz"},     {"abc", SRC_VAR, "longer text", "longer text"},
      {"abc", SRC_TEMP, "moved", "moved"},    {"", SRC_TEMP, "moved", "moved"},
      {"abc", SRC_ZSTRING, "", ""},           {"abc", SRC_NULL, nullptr, ""},
      {"abc", SRC_TEMP, "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.before) + " <- " + (row.src ? row.src : "(null)"));
    for (bool init : {false, true}) {
      ZQSTRING dst = {nullptr, 0, 0};
      if (!init)
        zq_StrAssign(&dst, -1, row.before, 0, 0);
      Source src(row.kind, row.src);
      // Noted before the call, because a moved temporary has its data pointer cleared and the
      // buffer could no longer be compared afterwards.
      char* tempBuffer = row.kind == SRC_TEMP ? ((ZQSTRING*)src.ptr)->data : nullptr;
      if (init)
        zq_StrInit(&dst, -1, src.ptr, src.size, 0);
      else
        zq_StrAssign(&dst, -1, src.ptr, src.size, 0);
      EXPECT_EQ(rtText(&dst), row.after);
      // Taking over a temporary's buffer must not take over its temporary mark, or the next
      // routine that reads the variable would treat it as its own to release.
      EXPECT_FALSE(ZQ_STR_ISTEMP(&dst));
      if (*row.after == '\0') {
        EXPECT_EQ(dst.data, nullptr); // an empty assignment frees the buffer
        EXPECT_EQ(dst.size, 0);
      } else {
        EXPECT_EQ(dst.data[ZQ_STRLEN(&dst)], '\0');
        EXPECT_GE(dst.size, ZQ_STRLEN(&dst));
      }
      if (tempBuffer) {
        EXPECT_EQ(dst.data, tempBuffer); // the temporary's buffer moved
        EXPECT_EQ(((ZQSTRING*)src.ptr)->data, nullptr);
      }
      zq_StrDelete(&dst);
    }
  }
}

// A positive size means a fixed buffer of that many bytes, terminator included, so six bytes keep
// five letters of "abcdefgh".
TEST_F(RtStr, AssignToFixedBuffer) {
  struct Row {
    const char* src;
    int fillRest;
    const char expect[6];
  };
  // With filling on, "ab" clears bytes 2 to 4 and leaves byte 5 as it was, while an empty or null
  // source clears all six. With filling off only the terminator is written after the text.
  const Row rows[] = {
      {"abcdefgh", 0, {'a', 'b', 'c', 'd', 'e', 0}},
      {"ab", 1, {'a', 'b', 0, 0, 0, 'X'}},
      {"ab", 0, {'a', 'b', 0, 'X', 'X', 'X'}},
      {"", 1, {0, 0, 0, 0, 0, 0}},
      {nullptr, 1, {0, 0, 0, 0, 0, 0}},
      {"", 0, {0, 'X', 'X', 'X', 'X', 'X'}},
  };
  for (const Row& row : rows) {
    for (SrcKind kind : {SRC_ZSTRING, SRC_TEMP}) {
      SCOPED_TRACE(std::string(row.src ? row.src : "(null)") + " fill " + std::to_string(row.fillRest) +
                   " kind " + std::to_string(kind));
      char buf[6];
      // The X marks show which bytes the call left alone, which is why the check compares the
      // whole buffer and not just the text.
      memset(buf, 'X', sizeof buf);
      Source src(row.src ? kind : SRC_NULL, row.src);
      zq_StrAssign(buf, sizeof buf, src.ptr, src.size, row.fillRest);
      EXPECT_EQ(memcmp(buf, row.expect, sizeof buf), 0);
    }
  }
}

// Capacity: a multiple of 32 plus an eighth; reallocated only to grow or when
// the string shrinks below seven eighths of the capacity.
TEST_F(RtStr, CapacityRule) {
  struct Step {
    intptr_t length;
    intptr_t capacity;
  };
  // The order of the steps matters, as each starts from the capacity the last one left. Length 10
  // rounds to 32 and gets 32 + 4 = 36; 37 no longer fits, rounds to 64 and gets 64 + 8 = 72.
  // Length 64 stays, being above seven eighths of 72, which is 63, and 5 falls below it and goes
  // back to 36. Length 100 gives 128 + 16 = 144.
  const Step steps[] = {{10, 36}, {30, 36}, {36, 36}, {37, 72}, {40, 72}, {64, 72}, {5, 36}, {1, 36}, {100, 144}};
  ZQSTRING s = {nullptr, 0, 0};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.length);
    std::string text((size_t)step.length, 'q');
    zq_StrAssign(&s, -1, text.c_str(), 0, 0);
    EXPECT_EQ(ZQ_STRLEN(&s), step.length);
    // The capacity leaves out the terminator: a string of length 36 fits a size of 36.
    EXPECT_EQ(s.size, step.capacity);
    EXPECT_EQ(rtText(&s), text);
  }
  zq_StrDelete(&s);
  EXPECT_EQ(s.data, nullptr);
}

TEST_F(RtStr, AssignFromInsideItself) {
  ZQSTRING s = {nullptr, 0, 0};
  zq_StrAssign(&s, -1, "hello world and more text to force a different size", 0, 0);
  // The source is the tail of the destination's own buffer, 45 of its 51 characters, so the old
  // buffer must stay readable until the copy is done.
  zq_StrAssign(&s, -1, s.data + 6, 0, 0);
  EXPECT_EQ(rtText(&s), "world and more text to force a different size");
  // Doubling 45 characters to 90 outgrows the capacity of 72, so the buffer has to be replaced
  // while the operand still points into the old one.
  zq_StrConcatAssign(&s, -1, s.data, 0, 0);
  EXPECT_EQ(rtText(&s), "world and more text to force a different sizeworld and more text to force a different size");
  zq_StrDelete(&s);
}

TEST_F(RtStr, Concat) {
  struct Row {
    SrcKind a, b;
    const char *ta, *tb, *expect;
  };
  const Row rows[] = {
      {SRC_ZSTRING, SRC_ZSTRING, "Hello, ", "world", "Hello, world"},
      {SRC_TEMP, SRC_TEMP, "ab", "cd", "abcd"},
      {SRC_VAR, SRC_TEMP, "x", "", "x"},
      {SRC_NULL, SRC_VAR, nullptr, "y", "y"},
      {SRC_TEMP, SRC_NULL, "", nullptr, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.expect);
    Source a(row.a, row.ta), b(row.b, row.tb);
    ZQSTRING result = {nullptr, 0, 0};
    ZQSTRING* r = zq_StrConcat(&result, a.ptr, a.size, b.ptr, b.size);
    EXPECT_EQ(r, &result);
    EXPECT_EQ(rtText(r), row.expect);
    // Only a result with text is marked as temporary; an empty one has no buffer to hand over.
    EXPECT_EQ(ZQ_STR_ISTEMP(r), *row.expect != '\0');
    ZQSTRING dst = {nullptr, 0, 0};
    char* buffer = result.data;
    zq_StrAssign(&dst, -1, r, -1, 0);
    // The assignment takes the buffer instead of copying it, so deleting dst is enough and result
    // needs no delete of its own.
    EXPECT_EQ(dst.data, buffer);
    EXPECT_EQ(rtText(&dst), row.expect);
    zq_StrDelete(&dst);
  }
}

TEST_F(RtStr, ConcatIntoAnOperandsBuffer) {
  ZQSTRING t = {nullptr, 0, 0};
  zq_StrAssign(&t, -1, "abc", 0, 0);
  // The left operand is the text of the descriptor that receives the result. The old buffer may go
  // only after "abc" has been read from it.
  zq_StrConcat(&t, t.data, 0, "def", 0);
  EXPECT_EQ(rtText(&t), "abcdef");
  ZQSTRING dst = {nullptr, 0, 0};
  zq_StrAssign(&dst, -1, &t, -1, 0);
  EXPECT_EQ(rtText(&dst), "abcdef");
  zq_StrDelete(&dst);
}

TEST_F(RtStr, ConcatAssign) {
  ZQSTRING s = {nullptr, 0, 0};
  zq_StrConcatAssign(&s, -1, "ab", 0, 0);
  zq_StrConcatAssign(&s, -1, rtTemp("cd"), -1, 0);
  zq_StrConcatAssign(&s, -1, nullptr, 0, 0);
  EXPECT_EQ(rtText(&s), "abcd");
  // Source and destination are one descriptor here, so the length to append must be fixed at the
  // start: "abcd" becomes "abcdabcd" and stops there.
  zq_StrConcatByref(&s, -1, &s, -1, 0);
  EXPECT_EQ(rtText(&s), "abcdabcd");
  zq_StrDelete(&s);

  ZQSTRING empty = {nullptr, 0, 0};
  zq_StrConcatByref(&empty, -1, &empty, -1, 0);
  EXPECT_EQ(ZQ_STRLEN(&empty), 0);
  zq_StrDelete(&empty);

  char buf[8];
  memset(buf, 'X', sizeof buf);
  strcpy(buf, "abc");
  // Eight bytes hold seven characters, so after "abc" four of the seven new ones fit. The last
  // argument asks for the rest to be cleared, which again spares the final byte, as the X in the
  // next check shows.
  zq_StrConcatAssign(buf, sizeof buf, "defghij", 0, 1);
  EXPECT_STREQ(buf, "abcdefg");
  memset(buf, 'X', sizeof buf);
  strcpy(buf, "ab");
  zq_StrConcatAssign(buf, sizeof buf, rtTemp("c"), -1, 1);
  EXPECT_EQ(memcmp(buf, "abc\0\0\0\0X", 8), 0);
  strcpy(buf, "abcde");
  // The appended text lies in the buffer being written. Five characters leave room for two more,
  // giving "abcdeab"; the first byte written replaces the terminator that marked the end of the
  // source.
  zq_StrConcatByref(buf, sizeof buf, buf, 0, 0);
  EXPECT_STREQ(buf, "abcdeab");
}

TEST_F(RtStr, Compare) {
  struct Row {
    SrcKind a, b;
    const char *ta, *tb;
    int sign;
  };
  // Null and empty compare as equal. The last row needs bytes compared as unsigned: 0xE9 is 233
  // and sorts after "e", which is 101, whereas as a signed char it would sort before it.
  const Row rows[] = {
      {SRC_ZSTRING, SRC_ZSTRING, "abc", "abcd", -1}, {SRC_TEMP, SRC_ZSTRING, "abcd", "abc", 1},
      {SRC_VAR, SRC_TEMP, "b", "a", 1},             {SRC_ZSTRING, SRC_VAR, "same", "same", 0},
      {SRC_NULL, SRC_VAR, nullptr, "", 0},          {SRC_NULL, SRC_TEMP, nullptr, "a", -1},
      {SRC_TEMP, SRC_NULL, "a", nullptr, 1},        {SRC_ZSTRING, SRC_ZSTRING, "\xE9", "e", 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.ta ? row.ta : "(null)") + " vs " + (row.tb ? row.tb : "(null)"));
    Source a(row.a, row.ta), b(row.b, row.tb);
    // The result is compared with the sign itself, so the routine has to return exactly -1, 0 or 1
    // and not just a value of the right sign.
    EXPECT_EQ(zq_StrCompare(a.ptr, a.size, b.ptr, b.size), row.sign);
  }
}

TEST_F(RtStr, LengthReleasesTemporaries) {
  EXPECT_EQ(zq_StrLen(rtTemp("four"), -1), 4);
  EXPECT_EQ(zq_StrLen("three", 0), 5);
  EXPECT_EQ(zq_StrLen(nullptr, -1), 0);
}

TEST_F(RtStr, PoolExhaustion) {
  // Holds every descriptor of the pool at once, so that the next request finds none left.
  ZQSTRING* taken[ZQ_TEMPSTR_POOLSIZE];
  for (ZQSTRING*& t : taken)
    t = zq_StrAllocTempDescZ("x");
  EXPECT_EQ(zq_hStrTempInUse(), ZQ_TEMPSTR_POOLSIZE);
  ZQSTRING* extra = zq_StrAllocTempDescZ("x");
  // A full pool yields the shared empty descriptor and not null, so callers can go on reading the
  // result. Since it is not a pool entry, releasing it below returns -1.
  EXPECT_EQ(extra, zq_hEmptyStr());
  EXPECT_EQ(rtText(extra), "");
  EXPECT_EQ(zq_IntToStr(5), zq_hFailedStr());
  EXPECT_EQ(zq_hStrDelTemp(extra), -1);
  for (ZQSTRING* t : taken) {
    EXPECT_EQ(rtText(t), "x");
    EXPECT_EQ(zq_hStrDelTemp(t), 0);
  }
  EXPECT_EQ(zq_hStrDelTemp(taken[0]), 0); // a second release changes nothing
  EXPECT_EQ(zq_hStrTempInUse(), 0);
  EXPECT_EQ(rtTake(zq_IntToStr(5)), "5");
}

TEST_F(RtStr, TemporaryDescriptors) {
  const char text[] = "view";
  ZQSTRING* z = zq_StrAllocTempDescZ(text);
  // The descriptor points at the caller's text without copying it and is not marked as temporary,
  // so nobody frees the text through it.
  EXPECT_EQ(z->data, text);
  EXPECT_EQ(ZQ_STRLEN(z), 4);
  EXPECT_FALSE(ZQ_STR_ISTEMP(z));
  zq_hStrDelTemp(z); // gives the descriptor back, leaves the text alone
  EXPECT_STREQ(text, "view");

  char fixed[6] = {'a', 'b', 0, 0, 0, 0};
  ZQSTRING* f = zq_StrAllocTempDescF(fixed, sizeof fixed);
  // The length is the buffer size less one, not the distance to the first zero: five here,
  // although the text is only "ab".
  EXPECT_EQ(ZQ_STRLEN(f), 5);
  zq_hStrDelTemp(f);

  ZQSTRING local = {nullptr, 0, 0};
  zq_StrAssign(&local, -1, "result", 0, 0);
  char* buffer = local.data;
  // Moves the buffer of a local variable into a pool descriptor and empties the local. The
  // assignment below moves it once more, so one buffer serves all the way from local to dst.
  ZQSTRING* r = zq_StrAllocTempResult(&local);
  EXPECT_EQ(local.data, nullptr);
  EXPECT_TRUE(ZQ_STR_ISTEMP(r));
  EXPECT_EQ(r->data, buffer);
  ZQSTRING dst = {nullptr, 0, 0};
  zq_StrAssign(&dst, -1, r, -1, 0);
  EXPECT_EQ(dst.data, buffer);
  zq_StrDelete(&dst);
}

TEST_F(RtStr, JustifyAndSwap) {
  ZQSTRING a = {nullptr, 0, 0}, b = {nullptr, 0, 0};
  zq_StrAssign(&a, -1, "12345", 0, 0);
  // Both justify calls keep the destination's length of five: the first pads on the right, the
  // second on the left. Text that is too long loses its end in either case, hence "toolo".
  zq_StrLset(&a, rtTemp("ab"));
  EXPECT_EQ(rtText(&a), "ab   ");
  zq_StrRset(&a, rtTemp("xy"));
  EXPECT_EQ(rtText(&a), "   xy");
  zq_StrRset(&a, rtTemp("toolongtext"));
  EXPECT_EQ(rtText(&a), "toolo");

  zq_StrAssign(&b, -1, "other", 0, 0);
  char* bufA = a.data;
  // Two variables trade buffers rather than characters, so b ends up with the very buffer a had.
  zq_StrSwap(&a, -1, 0, &b, -1, 0);
  EXPECT_EQ(rtText(&a), "other");
  EXPECT_EQ(rtText(&b), "toolo");
  EXPECT_EQ(b.data, bufA);

  char fixed[4] = "xyz";
  // A fixed buffer cannot trade buffers, so the characters are copied: "other" is cut to the three
  // that fit beside the terminator, and a receives "xyz".
  zq_StrSwap(fixed, sizeof fixed, -1, &a, -1, 0);
  EXPECT_STREQ(fixed, "oth");
  EXPECT_EQ(rtText(&a), "xyz");
  zq_StrDelete(&a);
  zq_StrDelete(&b);
}

// Random chains of assignments, concatenations and cuts agree with a model of
// plain strings, and every temporary they pass comes back to the pool.
TEST_F(RtStr, RandomChainsMatchAModel) {
  // Few variables make it likely that an expression reads the very variable it is stored in.
  constexpr int VARS = 4;
  ZQSTRING vars[VARS] = {};
  std::string model[VARS];
  // The fixed seed repeats the same chain in each run, so a reported step number can be reached
  // again.
  std::mt19937 rng(2024);
  auto pick = [&] { return (int)(rng() % VARS); };
  // A string expression as a temporary, with its model value.
  auto expr = [&](std::string* value) -> ZQSTRING* {
    int v = pick();
    intptr_t n = (intptr_t)(rng() % 6);
    switch (rng() % 6) {
    case 0:
      *value = model[v].substr(0, (size_t)n);
      return zq_LEFT(&vars[v], n);
    case 1: {
      intptr_t start = 1 + (intptr_t)(rng() % 8);
      *value = (size_t)start <= model[v].size() && n > 0 ? model[v].substr((size_t)start - 1, (size_t)n) : "";
      return zq_StrMid(&vars[v], start, n);
    }
    case 2: {
      int w = pick();
      *value = model[v] + model[w];
      // The result descriptor comes from the pool, so the routine that consumes the expression
      // also gives it back. The second operand only views the model's text and is used up within
      // this call, before the model changes.
      ZQSTRING* r = zq_hStrAllocTempDesc();
      return zq_StrConcat(r, &vars[v], -1, zq_StrAllocTempDescZ(model[w].c_str()), -1);
    }
    case 3:
      *value = std::to_string(n * 1000 + 7);
      return zq_IntToStr((int32_t)(n * 1000 + 7));
    case 4:
      *value = std::string((size_t)n, 'z');
      return zq_StrFill1(n, 'z');
    default:
      *value = model[v];
      // This case hands out the variable itself, not a temporary, so the result can be the
      // destination of the step.
      return &vars[v];
    }
  };
  for (int step = 0; step < 20000; step++) {
    int d = pick();
    std::string value;
    ZQSTRING* e = expr(&value);
    switch (rng() % 3) {
    case 0:
      zq_StrAssign(&vars[d], -1, e, -1, 0);
      model[d] = value;
      break;
    case 1:
      // Appending a variable to itself goes through the by-reference form.
      if (e == &vars[d])
        zq_StrConcatByref(&vars[d], -1, e, -1, 0);
      else
        zq_StrConcatAssign(&vars[d], -1, e, -1, 0);
      model[d] += value;
      // Self-appends double the length, so without this limit the strings would grow out of hand
      // within the 20000 steps.
      if (model[d].size() > 200) {
        zq_StrAssign(&vars[d], -1, "", 0, 0);
        model[d].clear();
      }
      break;
    default:
      ASSERT_EQ(zq_StrCompare(&vars[d], -1, e, -1), model[d] < value ? -1 : (model[d] > value ? 1 : 0));
      break;
    }
    ASSERT_EQ(rtText(&vars[d]), model[d]) << "step " << step;
    // Checked after each step, so a lost temporary is reported where it was lost and not at the
    // end.
    ASSERT_EQ(zq_hStrTempInUse(), 0) << "step " << step;
  }
  for (ZQSTRING& v : vars)
    zq_StrDelete(&v);
}

} // namespace
