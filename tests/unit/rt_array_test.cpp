// Dynamic arrays: REDIM, PRESERVE, ERASE, element constructors and
// destructors, bounds and the refusals that keep the descriptor sound.
#include <string.h>

#include <vector>

#include "rt_test_util.h"

namespace {

using RtArray = RtPoolTest;

// The row count is or-ed into flags beside any flag bits, and everything else is zero. An array
// with no data is thus described, which the first redim can allocate.
ZQARRAY newDesc(size_t rows, size_t flags = 0) {
  ZQARRAY a;
  memset(&a, 0, sizeof a);
  a.flags = rows | flags;
  return a;
}

// Counts from ptr, the first element, and not from data, the origin. Linear index 0 is therefore
// the first element whatever the lower bounds are.
int32_t* intAt(const ZQARRAY& a, intptr_t linear) { return (int32_t*)a.ptr + linear; }

TEST_F(RtArray, RedimShapes) {
  struct Row {
    const char* name;
    size_t rows;
    size_t dims;
    // Lower and upper bounds in pairs: dimension d, counted from 0, uses b[2 * d] and b[2 * d +
    // 1].
    intptr_t b[6];
    int32_t error;
    intptr_t elements;
  };
  // "-5 to 5" gives 5 - (-5) + 1 = 11 elements, while "reversed" gives 0 and is refused with error
  // 1. "too large" asks for INTPTR_MAX elements of 4 bytes, a byte size that does not fit, and
  // gets error 4.
  const Row rows[] = {
      {"1 to 10", 1, 1, {1, 10}, 0, 10},
      {"-5 to 5", 1, 1, {-5, 5}, 0, 11},
      {"reversed", 1, 1, {1, 0}, 1, 0},
      {"2 x 3", 2, 2, {0, 1, 1, 3}, 0, 6},
      {"3 dims in 2 rows", 2, 3, {0, 1, 0, 1, 0, 1}, 1, 0},
      {"3 dims in free rows", 8, 3, {0, 1, 0, 2, 0, 3}, 0, 24},
      {"0 dims", 1, 0, {0, 0}, 1, 0},
      {"too large", 1, 1, {0, INTPTR_MAX - 1}, 4, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ZQARRAY a = newDesc(row.rows);
    // Bounds travel as variadic arguments, so each must have the type intptr_t. With fewer than
    // two dimensions the surplus pair is passed too; the dimension count says how many pairs
    // matter.
    int32_t err = row.dims == 3 ? zq_ArrayRedimEx(&a, 4, 1, 0, row.dims, row.b[0], row.b[1], row.b[2], row.b[3],
                                                  row.b[4], row.b[5])
                                : zq_ArrayRedimEx(&a, 4, 1, 0, row.dims, row.b[0], row.b[1], row.b[2], row.b[3]);
    EXPECT_EQ(err, row.error);
    EXPECT_EQ(zq_ErrorGetNum(), row.error);
    if (err == 0) {
      EXPECT_EQ(a.size, (size_t)row.elements * 4);
      EXPECT_EQ(a.dimensions, row.dims);
      for (size_t d = 0; d < row.dims; d++) {
        EXPECT_EQ(zq_ArrayLBound(&a, (intptr_t)d + 1), row.b[2 * d]);
        EXPECT_EQ(zq_ArrayUBound(&a, (intptr_t)d + 1), row.b[2 * d + 1]);
        EXPECT_EQ(a.dimTB[d].elements, row.b[2 * d + 1] - row.b[2 * d] + 1);
      }
      // The origin points where all indices 0 would lie; the first element
      // sits at the lower bounds.
      intptr_t linear = 0;
      for (size_t d = 0; d < row.dims; d++)
        linear = linear * a.dimTB[d].elements + row.b[2 * d];
      // For "2 x 3" linear runs 0 * 2 + 0 = 0, then 0 * 3 + 1 = 1, so ptr lies 4 bytes after data.
      // The sum uses integers because the origin can lie outside the allocated block, where
      // pointer arithmetic is undefined.
      EXPECT_EQ((uintptr_t)a.data + (uintptr_t)linear * 4, (uintptr_t)a.ptr);
      for (intptr_t i = 0; i < row.elements; i++)
        EXPECT_EQ(*intAt(a, i), 0);
    } else {
      EXPECT_EQ(a.ptr, nullptr);
    }
    zq_ArrayErase(&a);
  }
}

TEST_F(RtArray, DimensionCountIsKept) {
  ZQARRAY a = newDesc(2);
  ASSERT_EQ(zq_ArrayRedimEx(&a, 4, 1, 0, 2, (intptr_t)0, (intptr_t)1, (intptr_t)0, (intptr_t)2), 0);
  // The first successful redim settles the number of dimensions; a later one with another count
  // gets error 1.
  EXPECT_EQ(zq_ArrayRedimEx(&a, 4, 1, 0, 1, (intptr_t)0, (intptr_t)5), 1);
  EXPECT_EQ(zq_ArrayErase(&a), 0);
  EXPECT_EQ(a.data, nullptr);
  EXPECT_EQ(a.dimensions, 2u);
  // Bounds 0 to -1 make a loop over the erased array run zero times.
  EXPECT_EQ(zq_ArrayLBound(&a, 1), 0);
  EXPECT_EQ(zq_ArrayUBound(&a, 1), -1);
  // Dimension 0 asks about the dimensions themselves: 1 to their count. After an erase the upper
  // value is 0, though the descriptor still remembers 2.
  EXPECT_EQ(zq_ArrayLBound(&a, 0), 1);
  EXPECT_EQ(zq_ArrayUBound(&a, 0), 0);
  EXPECT_EQ(zq_ArrayRedimEx(&a, 4, 1, 0, 2, (intptr_t)1, (intptr_t)2, (intptr_t)1, (intptr_t)2), 0);
  EXPECT_EQ(zq_ArrayUBound(&a, 0), 2);
  EXPECT_EQ(zq_ArrayUBound(&a, 3), -1);
  zq_ArrayErase(&a);
}

TEST_F(RtArray, PreserveKeepsLinearOrder) {
  ZQARRAY a = newDesc(2);
  ASSERT_EQ(zq_ArrayRedimEx(&a, 4, 1, 0, 2, (intptr_t)0, (intptr_t)1, (intptr_t)0, (intptr_t)2), 0);
  for (int i = 0; i < 6; i++)
    *intAt(a, i) = i + 1;
  // The last dimension grows from 3 to 4 columns, and elements keep their linear position, not
  // their indices. The value 4 was at (1, 0) and is now at (0, 3).
  ASSERT_EQ(zq_ArrayRedimPresvEx(&a, 4, 1, 0, 2, (intptr_t)0, (intptr_t)1, (intptr_t)0, (intptr_t)3), 0);
  EXPECT_EQ(a.size, 32u);
  for (int i = 0; i < 6; i++)
    EXPECT_EQ(*intAt(a, i), i + 1);
  EXPECT_EQ(*intAt(a, 6), 0);
  EXPECT_EQ(*intAt(a, 7), 0);
  EXPECT_EQ(zq_ArrayUBound(&a, 2), 3);
  // A refused PRESERVE, here for the reversed bounds 3 to 2, must leave the old block and its size
  // as they were.
  EXPECT_EQ(zq_ArrayRedimPresvEx(&a, 4, 1, 0, 2, (intptr_t)0, (intptr_t)1, (intptr_t)3, (intptr_t)2), 1);
  EXPECT_EQ(a.size, 32u);
  EXPECT_EQ(zq_ArrayRedimPresvEx(&a, 4, 1, 0, 1, (intptr_t)0, (intptr_t)9), 1);
  zq_ArrayErase(&a);

  ZQARRAY fresh = newDesc(1);
  // Without old data PRESERVE allocates like a plain redim: 4 elements of 8 bytes make 32.
  EXPECT_EQ(zq_ArrayRedimPresvEx(&fresh, 8, 1, 0, 1, (intptr_t)1, (intptr_t)4), 0);
  EXPECT_EQ(fresh.size, 32u);
  zq_ArrayErase(&fresh);
}

TEST_F(RtArray, StringElements) {
  ZQARRAY a = newDesc(1);
  ASSERT_EQ(zq_ArrayRedimEx(&a, sizeof(ZQSTRING), 0, -1, 1, (intptr_t)1, (intptr_t)5), 0);
  ZQSTRING* s = (ZQSTRING*)a.ptr;
  for (int i = 0; i < 5; i++) {
    EXPECT_EQ(s[i].data, nullptr); // new string elements start empty
    zq_StrAssign(&s[i], -1, rtTemp("item" + std::to_string(i + 1)), -1, 0);
  }
  // Shrinking frees the strings that fall off (checked by the leak checker).
  ASSERT_EQ(zq_ArrayRedimPresvEx(&a, sizeof(ZQSTRING), 0, -1, 1, (intptr_t)1, (intptr_t)3), 0);
  // The block may have moved, so the element pointer is fetched again after each redim.
  s = (ZQSTRING*)a.ptr;
  EXPECT_EQ(rtText(&s[2]), "item3");
  ASSERT_EQ(zq_ArrayRedimPresvEx(&a, sizeof(ZQSTRING), 0, -1, 1, (intptr_t)1, (intptr_t)6), 0);
  s = (ZQSTRING*)a.ptr;
  EXPECT_EQ(rtText(&s[0]), "item1");
  // Growing again must not bring back "item4" and "item5", which the shrink dropped.
  for (int i = 3; i < 6; i++)
    EXPECT_EQ(s[i].data, nullptr);
  zq_ArrayStrErase(&a);
  EXPECT_EQ(a.ptr, nullptr);

  ZQSTRING storage[2] = {{nullptr, 0, 0}, {nullptr, 0, 0}};
  // This descriptor is built by hand over a local array, so the runtime must never free or replace
  // its block. With lower bound 0, ptr and data are the same address.
  ZQARRAY fixed = newDesc(1, ZQ_ARRAY_FIXEDSIZE | ZQ_ARRAY_FIXEDDIM);
  fixed.ptr = storage;
  fixed.data = storage;
  fixed.size = sizeof storage;
  fixed.element_len = sizeof(ZQSTRING);
  fixed.dimensions = 1;
  fixed.dimTB[0] = {2, 0, 1};
  zq_StrAssign(&storage[1], -1, "static", 0, 0);
  // The text of each string is freed, but the block stays attached.
  zq_ArrayStrErase(&fixed);
  EXPECT_EQ(fixed.ptr, storage);
  EXPECT_EQ(storage[1].data, nullptr);
  EXPECT_EQ(zq_ArrayRedimEx(&fixed, sizeof(ZQSTRING), 1, -1, 1, (intptr_t)0, (intptr_t)3), 1);
  EXPECT_EQ(fixed.ptr, storage);
}

std::vector<std::string> events;

struct Obj {
  int32_t id;
  int32_t alive;
};

int32_t nextId;

void objCtor(void* p) {
  Obj* o = (Obj*)p;
  o->id = ++nextId;
  o->alive = 1;
  events.push_back("c" + std::to_string(o->id));
}

// The alive check catches an object destructed twice.
void objDtor(void* p) {
  Obj* o = (Obj*)p;
  EXPECT_EQ(o->alive, 1);
  o->alive = 0;
  events.push_back("d" + std::to_string(o->id));
}

// Empties the log as well, so each expectation sees just the events since the previous call.
std::string joined() {
  std::string t;
  for (const std::string& e : events)
    t += e + " ";
  events.clear();
  return t;
}

TEST_F(RtArray, ObjectOrder) {
  events.clear();
  nextId = 0;
  ZQARRAY a = newDesc(1);
  ASSERT_EQ(zq_ArrayRedimObj(&a, sizeof(Obj), objCtor, objDtor, 1, (intptr_t)0, (intptr_t)2), 0);
  EXPECT_EQ(joined(), "c1 c2 c3 ");
  // Without PRESERVE all old objects go first, from last to first, and then the new ones are
  // constructed in ascending order.
  ASSERT_EQ(zq_ArrayRedimObj(&a, sizeof(Obj), objCtor, objDtor, 1, (intptr_t)1, (intptr_t)2), 0);
  EXPECT_EQ(joined(), "d3 d2 d1 c4 c5 ");
  ASSERT_EQ(zq_ArrayRedimPresvObj(&a, sizeof(Obj), objCtor, objDtor, 1, (intptr_t)1, (intptr_t)4), 0);
  EXPECT_EQ(joined(), "c6 c7 ");
  // Only the three elements that fall off are destructed, from the end; object 4 survives in place
  // of index 1.
  ASSERT_EQ(zq_ArrayRedimPresvObj(&a, sizeof(Obj), objCtor, objDtor, 1, (intptr_t)1, (intptr_t)1), 0);
  EXPECT_EQ(joined(), "d7 d6 d5 ");
  EXPECT_EQ(zq_ArrayClearObj(&a, objCtor, objDtor), 0);
  EXPECT_EQ(joined(), "d4 c8 ");
  EXPECT_EQ(zq_ArrayEraseObj(&a, objCtor, objDtor), 0);
  EXPECT_EQ(joined(), "d8 ");
  EXPECT_EQ(a.ptr, nullptr);

  // A static object array is destructed and constructed again, never freed.
  Obj storage[2];
  ZQARRAY fixed = newDesc(1, ZQ_ARRAY_FIXEDSIZE);
  fixed.ptr = fixed.data = storage;
  fixed.size = sizeof storage;
  fixed.element_len = sizeof(Obj);
  fixed.dimensions = 1;
  fixed.dimTB[0] = {2, 0, 1};
  objCtor(&storage[0]);
  objCtor(&storage[1]);
  // Drops the "c9 c10 " logged by the two constructor calls above.
  joined();
  EXPECT_EQ(zq_ArrayEraseObj(&fixed, objCtor, objDtor), 0);
  EXPECT_EQ(joined(), "d10 d9 c11 c12 ");
  // Ends the objects without constructing new ones, unlike the erase above.
  zq_ArrayDestructObj(&fixed, objDtor);
  EXPECT_EQ(joined(), "d12 d11 ");
}

TEST_F(RtArray, RedimToCopiesShape) {
  ZQARRAY src = newDesc(2), dst = newDesc(2);
  ASSERT_EQ(zq_ArrayRedimEx(&src, 8, 1, 0, 2, (intptr_t)-1, (intptr_t)1, (intptr_t)2, (intptr_t)3), 0);
  EXPECT_EQ(zq_ArrayRedimTo(&dst, &src, 0, nullptr, nullptr), 0);
  EXPECT_EQ(dst.size, src.size);
  EXPECT_EQ(zq_ArrayLBound(&dst, 1), -1);
  EXPECT_EQ(zq_ArrayUBound(&dst, 2), 3);
  zq_ArrayErase(&src);
  // Copying the shape of an erased source erases the target too, so dst needs no erase of its own.
  EXPECT_EQ(zq_ArrayRedimTo(&dst, &src, 0, nullptr, nullptr), 0);
  EXPECT_EQ(dst.ptr, nullptr);
}

TEST_F(RtArray, BoundChecks) {
  // A passing check returns null; the upper bound itself is still in range.
  EXPECT_EQ(zq_ArrayBoundChk(3, 1, 3, 10, "m", nullptr, nullptr), nullptr);
  EXPECT_EQ(zq_ArraySngBoundChk(0, 0, 10, "m", nullptr, nullptr), nullptr);
  // A failed check ends the process with the error number as exit status, hence the child.
  RtChildResult r = rtRunInChild([] { zq_ArrayBoundChk(4, 1, 3, 10, "m.bas", nullptr, nullptr); });
  EXPECT_EQ(r.status, 6);
  EXPECT_EQ(r.err, "\nAborting due to runtime error 6 (out of bounds array access) at line 10 of m.bas()\n\n");
  // Converted to uintptr_t, -1 is the largest value and so lies above the upper bound 5.
  r = rtRunInChild([] { zq_ArraySngBoundChk((uintptr_t)-1, 5, 0, nullptr, nullptr, nullptr); });
  EXPECT_EQ(r.status, 6);
  r = rtRunInChild([] { zq_NullPtrChk(nullptr, 7, "p.bas", nullptr, nullptr); });
  EXPECT_EQ(r.status, 7);
  EXPECT_EQ(r.err, "\nAborting due to runtime error 7 (null pointer access) at line 7 of p.bas()\n\n");
}

} // namespace
