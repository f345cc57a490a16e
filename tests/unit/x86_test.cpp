// The 32-bit x86 back end: the frame clearing forms by processor level
// directly, and small programs compiled with -target linux-x86 whose
// assembly must hold the expected lines, pass the assembler and, where
// the 32-bit runtime is built, run with the expected output.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>

#include "ast/ast.h"
#include "backend/ir.h"
#include "backend/x86/x86.h"
#include "backend/x86/x86_regs.h"
#include "base/cfg.h"
#include "base/diag.h"
#include "rt.h"
#include "symbols/sym.h"
#include "test_support.h"
#include "../ci_skip.h"

namespace {

std::string clearText(int64_t cpu, int64_t bytes, int64_t base) {
  cfgSetDefaults();
  cfgSetOption(CFG_OPT_CPU, cpu);
  x86State = X86State{};
  x86State.inBody = true;
  x86ClearFrame(bytes, base);
  std::string text = x86State.bodyText;
  x86State = X86State{};
  return text;
}

TEST(X86Frame, ClearFrameByProcessor) {
  struct Case {
    int64_t cpu, bytes, base;
    const char* expected;
  };
  const Case cases[] = {
      {1, 0, 4, ""},
      {1, 20, 4,
       "mov dword ptr [ebp-24], 0\nmov dword ptr [ebp-20], 0\nmov dword ptr [ebp-16], 0\n"
       "mov dword ptr [ebp-12], 0\nmov dword ptr [ebp-8], 0\n"},
      {1, 28, 0, "push edi\nlea edi, [ebp-28]\nmov ecx,7\nxor eax, eax\nrep stosd\npop edi\n"},
      {3, 12, 8, "pxor mm0, mm0\nmovq [ebp-16], mm0\nemms\nmov dword ptr [ebp-20], 0\n"},
      {3, 64, 0,
       "push edi\nlea edi, [ebp-64]\nmov ecx,8\npxor mm0, mm0\n.Lzx1:\nmovq [edi], mm0\nadd edi, 8\n"
       "dec ecx\njnz .Lzx1\nemms\npop edi\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cpu) + "/" + std::to_string(c.bytes));
    EXPECT_EQ(clearText(c.cpu, c.bytes, c.base), c.expected);
  }
}

// What a written procedure keeps of its loads: each case's body and the
// body the pass leaves.
TEST(X86Frame, ReusedLoads) {
  struct Case {
    const char* name;
    const char* body;
    const char* expected;
  };
  const Case cases[] = {
      {"reload after a store and a compare",
       "mov dword ptr [ebp-8], eax\ncmp dword ptr [ebp-8], 0\njl .L_1\nmov eax, dword ptr [ebp-8]\n"
       "push dword ptr [ebp-8]\n.L_1:\npush dword ptr [ebp-8]\ncall f\npush dword ptr [ebp-8]\n",
       "mov dword ptr [ebp-8], eax\ncmp eax, 0\njl .L_1\npush eax\n.L_1:\npush eax\ncall f\n"
       "push dword ptr [ebp-8]\n"},
      {"another register takes the copy",
       "mov eax, dword ptr [ebp+8]\nmov ebx, dword ptr [ebp+8]\nmov ecx, dword ptr [ebp+8]\n",
       "mov eax, dword ptr [ebp+8]\nmov ebx, eax\nmov ecx, eax\n"},
      {"a byte zero-extended",
       "movzx ebx, byte ptr [eax]\nmov byte ptr [ebp-4], bl\nmovzx ecx, byte ptr [ebp-4]\n"
       "movzx ecx, byte ptr [ebp-4]\nmov byte ptr [ebp-5], al\nmovzx eax, byte ptr [ebp-5]\ncall f\n"
       "movzx eax, byte ptr [ebp-4]\n",
       "movzx ebx, byte ptr [eax]\nmov byte ptr [ebp-4], bl\nmov ecx, ebx\nmov byte ptr [ebp-5], al\n"
       "movzx eax, byte ptr [ebp-5]\ncall f\nmovzx eax, byte ptr [ebp-4]\n"},
      {"a write to the register or the slot",
       "mov eax, dword ptr [ebp-8]\nadd eax, 1\nmov eax, dword ptr [ebp-8]\nmov dword ptr [ebp-8], 3\n"
       "mov eax, dword ptr [ebp-8]\nmov eax, dword ptr [ebp-12]\nmov byte ptr [ebp-11], 0\n"
       "mov eax, dword ptr [ebp-12]\n",
       "mov eax, dword ptr [ebp-8]\nadd eax, 1\nmov eax, dword ptr [ebp-8]\nmov dword ptr [ebp-8], 3\n"
       "mov eax, dword ptr [ebp-8]\nmov eax, dword ptr [ebp-12]\nmov byte ptr [ebp-11], 0\n"
       "mov eax, dword ptr [ebp-12]\n"},
      {"a pointer reaches the slots from the lowest address taken up",
       "lea edx, [ebp-16]\nmov eax, dword ptr [ebp-12]\nmov ebx, dword ptr [ebp-20]\nmov dword ptr [ecx], 0\n"
       "mov eax, dword ptr [ebp-12]\nmov ebx, dword ptr [ebp-20]\n",
       "lea edx, [ebp-16]\nmov eax, dword ptr [ebp-12]\nmov ebx, dword ptr [ebp-20]\nmov dword ptr [ecx], 0\n"
       "mov eax, dword ptr [ebp-12]\n"},
      {"an indexed frame reaches every slot",
       "mov ebx, dword ptr [ebp-40]\nmov dword ptr [ebp-32+ecx*4], 0\nmov ebx, dword ptr [ebp-40]\n",
       "mov ebx, dword ptr [ebp-40]\nmov dword ptr [ebp-32+ecx*4], 0\nmov ebx, dword ptr [ebp-40]\n"},
      {"calls, jumps and loop heads forget; a forward label keeps what all its jumps agree on",
       "mov eax, dword ptr [ebp-8]\nmov ebx, dword ptr [ebp-12]\ncmp eax, 1\nje .L_2\nmov eax, 5\njmp .L_3\n"
       ".L_2:\nmov eax, dword ptr [ebp-8]\n.L_3:\nmov ebx, dword ptr [ebp-12]\nmov eax, dword ptr [ebp-8]\n"
       "call f\nmov ebx, dword ptr [ebp-12]\n.L_4:\nmov ebx, dword ptr [ebp-12]\nmov ebx, dword ptr [ebp-12]\n"
       "jmp .L_4\n",
       "mov eax, dword ptr [ebp-8]\nmov ebx, dword ptr [ebp-12]\ncmp eax, 1\nje .L_2\nmov eax, 5\njmp .L_3\n"
       ".L_2:\n.L_3:\nmov eax, dword ptr [ebp-8]\ncall f\nmov ebx, dword ptr [ebp-12]\n.L_4:\n"
       "mov ebx, dword ptr [ebp-12]\njmp .L_4\n"},
      {"a label whose address is taken forgets",
       "mov eax, dword ptr [ebp-8]\npush offset .L_5\njmp .L_5\n.L_5:\nmov eax, dword ptr [ebp-8]\n",
       "mov eax, dword ptr [ebp-8]\npush offset .L_5\njmp .L_5\n.L_5:\nmov eax, dword ptr [ebp-8]\n"},
      {"division and esp's value",
       "mov edx, dword ptr [ebp-8]\nidiv ecx\nmov edx, dword ptr [ebp-8]\nmov eax, esp\n",
       "mov edx, dword ptr [ebp-8]\nidiv ecx\nmov edx, dword ptr [ebp-8]\nmov eax, esp\n"},
      {"an update in place when the register dies",
       "mov eax, dword ptr [ebp-8]\nadd eax, 1\nmov dword ptr [ebp-8], eax\nmov eax, dword ptr [ebp-4]\n"
       "mov eax, dword ptr [ebp-8]\nsub eax, ecx\nmov dword ptr [ebp-8], eax\npush eax\n"
       "mov eax, dword ptr [ebp-8]\nadd eax, 2\nmov dword ptr [ebp-8], eax\n.L_6:\n",
       "add dword ptr [ebp-8], 1\nmov eax, dword ptr [ebp-4]\nmov eax, dword ptr [ebp-8]\nsub eax, ecx\n"
       "mov dword ptr [ebp-8], eax\npush eax\nadd eax, 2\nmov dword ptr [ebp-8], eax\n.L_6:\n"},
      {"a slot nothing reads keeps no stores; one read in part, or through esp, keeps them",
       "mov byte ptr [ebp-9], bl\nmov dword ptr [ebp-16], 0\nmov eax, dword ptr [ebp-14]\n"
       "mov dword ptr [ebp-20], 1\ncall f\n",
       "mov dword ptr [ebp-16], 0\nmov eax, dword ptr [ebp-14]\ncall f\n"},
      {"jumps to jumps, and through a compare of a known number where the flags are set again",
       "mov dword ptr [ebp-8], 0\ncmp eax, 1\njne .L_7\nmov dword ptr [ebp-8], 2\njmp .L_8\n.L_7:\njmp .L_8\n"
       ".L_8:\ncmp dword ptr [ebp-8], 0\njle .L_9\ncall g\n.L_9:\nmov eax, 1\ntest eax, eax\npush dword ptr [ebp-8]\n",
       "mov dword ptr [ebp-8], 0\ncmp eax, 1\njne .L_9\nmov dword ptr [ebp-8], 2\njmp .L_8\n.L_7:\njmp .L_8\n"
       ".L_8:\ncmp dword ptr [ebp-8], 0\njle .L_9\ncall g\n.L_9:\nmov eax, 1\ntest eax, eax\npush dword ptr [ebp-8]\n"},
      {"no threading where the landing reads the flags or the number is not known",
       "mov dword ptr [ebp-8], 0\njmp .L_10\n.L_10:\ncmp dword ptr [ebp-8], 0\njle .L_11\nnop\n.L_11:\n"
       "mov ecx, 2\nadc eax, 0\nmov dword ptr [ebp-8], eax\njmp .L_10\n",
       "mov dword ptr [ebp-8], 0\njmp .L_10\n.L_10:\ncmp dword ptr [ebp-8], 0\njle .L_11\nnop\n.L_11:\n"
       "mov ecx, 2\nadc eax, 0\nmov dword ptr [ebp-8], eax\njmp .L_10\n"},
      {"a range check as one unsigned compare where the target sets the flags again",
       "cmp ebx, 0\njl .L_12\ncmp ebx, 21\njge .L_12\nnop\n.L_12:\nmov eax, 1\njmp .L_13\n.L_13:\ncmp eax, 0\n"
       "cmp ecx, 0\njl .L_14\ncmp ecx, 5\njge .L_14\ncmp edx, 0\njl .L_13\ncmp edx, 5\njge .L_12\n.L_14:\nadc eax, 0\n",
       "cmp ebx, 21\njae .L_12\nnop\n.L_12:\nmov eax, 1\njmp .L_13\n.L_13:\ncmp eax, 0\n"
       "cmp ecx, 0\njl .L_14\ncmp ecx, 5\njge .L_14\ncmp edx, 0\njl .L_13\ncmp edx, 5\njge .L_12\n.L_14:\nadc eax, 0\n"},
      {"no unsigned compare for a bound beyond a signed dword",
       "cmp esi, 0\njl .L_15\ncmp esi, 4294967295\njge .L_15\nnop\n.L_15:\ncmp eax, 0\n",
       "cmp esi, 0\njl .L_15\ncmp esi, 4294967295\njge .L_15\nnop\n.L_15:\ncmp eax, 0\n"},
      {"a slot esp may name keeps its stores",
       "mov dword ptr [ebp-20], 1\nmov eax, dword ptr [esp+4]\n",
       "mov dword ptr [ebp-20], 1\nmov eax, dword ptr [esp+4]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(x86ReuseLoads(c.body), c.expected);
  }
  // ebp read as a value: the text stays as it is.
  const char* addressed = "mov eax, ebp\nmov ebx, dword ptr [ebp-8]\nmov ebx, dword ptr [ebp-8]\n";
  EXPECT_EQ(x86ReuseLoads(addressed), addressed);
}

// A function's result handed over in eax: each case's body (result slot
// ebp-4, exit label .L_9) and the body the pass leaves.
TEST(X86Frame, ResultInEax) {
  struct Case {
    const char* name;
    const char* body;
    const char* expected;
  };
  const char* const exit = ".L_9:\nmov eax, dword ptr [ebp-4]\nmov esp, ebp\npop ebp\nret\n";
  const char* const left = ".L_9:\nmov esp, ebp\npop ebp\nret\n";
  const Case cases[] = {
      {"every way stores last: stores become moves, the clear and the load go",
       "mov dword ptr [ebp-4], 0\ncmp eax, 2\njge .L_1\nmov dword ptr [ebp-4], eax\njmp .L_9\n.L_1:\n"
       "mov dword ptr [ebp-4], 7\ncall f\nmov dword ptr [ebp-4], ebx\n",
       "cmp eax, 2\njge .L_1\njmp .L_9\n.L_1:\ncall f\nmov eax, ebx\n"},
      {"a way in without a store keeps the slot", "cmp eax, 2\njge .L_9\nmov dword ptr [ebp-4], eax\n", nullptr},
      {"a jump after a label", "mov dword ptr [ebp-4], eax\n.L_2:\njmp .L_9\n.L_3:\nmov dword ptr [ebp-4], 1\n",
       nullptr},
      {"a read of the slot", "mov dword ptr [ebp-4], eax\nadd eax, dword ptr [ebp-4]\nmov dword ptr [ebp-4], eax\n",
       nullptr},
      {"a part of the slot", "mov word ptr [ebp-2], 1\nmov dword ptr [ebp-4], eax\n", nullptr},
      {"an address in the frame", "lea ecx, [ebp-8]\nmov dword ptr [ebp-4], eax\n", nullptr},
      {"memory through esp", "mov ecx, dword ptr [esp+4]\nmov dword ptr [ebp-4], eax\n", nullptr},
      {"a stored memory operand", "mov dword ptr [ebp-4], dword ptr [ebx]\n", nullptr},
      {"the exit's address taken", "push offset .L_9\nmov dword ptr [ebp-4], eax\n", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string body = std::string(c.body) + exit;
    std::string expected = c.expected != nullptr ? std::string(c.expected) + left : body;
    EXPECT_EQ(x86ResultInEax(body, -4, ".L_9"), expected);
  }
}

// The runtime's one-byte string calls written inline: each case's body and
// the body the pass leaves; the call stays as the way out.
TEST(X86Frame, InlineByteCalls) {
  struct Case {
    const char* name;
    std::string body;
    std::string expected;
  };
  const std::string appendCall = "sub esp, 4\npush dword ptr [ebp-4]\npush dword ptr [ebp+8]\nlea eax, [ebp-16]\n"
                                 "push eax\ncall zq_StrConcatAssignMid1\nadd esp, 16\n";
  // The append of dl to the string at ebp-16.
  auto appendTail = [](const std::string& slow) {
    return "mov ecx, dword ptr [ebp-12]\ncmp ecx, dword ptr [ebp-8]\njae " + slow +
           "\nadd ecx, dword ptr [ebp-16]\nmov byte ptr [ecx], dl\nmov byte ptr [ecx+1], 0\nadd dword ptr [ebp-12], 1\n";
  };
  const std::string appendInline =
      "mov ecx, dword ptr [ebp-4]\ncmp ecx, 1\njl .Lzx1\nmov edx, dword ptr [ebp+8]\ncmp ecx, dword ptr [edx+4]\n"
      "jg .Lzx1\nmov edx, dword ptr [edx]\nmovzx edx, byte ptr [edx+ecx-1]\n" +
      appendTail(".Lzx1");
  const Case cases[] = {
      {"an append of a byte of a slice, the result unread", (appendCall + "jmp .L_1\n.L_1:\nmov eax, 1\n"),
       (appendInline + "jmp .Lzx2\n.Lzx1:\n" + appendCall + ".Lzx2:\njmp .L_1\n.L_1:\nmov eax, 1\n")},
      {"the result read after a label", (appendCall + ".L_1:\npush eax\n"),
       (appendInline + "lea eax, [ebp-16]\njmp .Lzx2\n.Lzx1:\n" + appendCall + ".Lzx2:\n.L_1:\npush eax\n")},
      {"a copy of one byte into a string through a pointer",
       "push 1\npush offset G\npush ebx\ncall _zq_StrAssignMid1\nadd esp, 12\n",
       "mov ecx, 1\ncmp ecx, 1\njl .Lzx1\nmov edx, offset G\ncmp ecx, dword ptr [edx+4]\njg .Lzx1\n"
       "mov edx, dword ptr [edx]\nmovzx edx, byte ptr [edx+ecx-1]\nmov eax, ebx\nmov ecx, dword ptr [eax+8]\n"
       "sub ecx, 1\ncmp ecx, 40\nja .Lzx1\nmov ecx, dword ptr [eax]\ntest ecx, ecx\njz .Lzx1\n"
       "mov byte ptr [ecx], dl\nmov byte ptr [ecx+1], 0\nmov dword ptr [eax+4], 1\njmp .Lzx2\n.Lzx1:\n"
       "push 1\npush offset G\npush ebx\ncall _zq_StrAssignMid1\nadd esp, 12\n.Lzx2:\n"},
      {"an append of a one-byte variable, the result read at a return; the call after the ret",
       "sub esp, 8\nlea eax, [ebp-28]\npush eax\nlea eax, [ebp-16]\npush eax\ncall zq_StrConcatAssignVar\n"
       "add esp, 16\nret\n",
       "cmp dword ptr [ebp-24], 1\njne .Lzx1\nmov edx, dword ptr [ebp-28]\nmovzx edx, byte ptr [edx]\n"
       "mov ecx, dword ptr [ebp-12]\ncmp ecx, dword ptr [ebp-8]\njae .Lzx1\nadd ecx, dword ptr [ebp-16]\n"
       "mov byte ptr [ecx], dl\nmov byte ptr [ecx+1], 0\nadd dword ptr [ebp-12], 1\nlea eax, [ebp-16]\n"
       ".Lzx2:\nret\n.Lzx1:\nsub esp, 8\nlea eax, [ebp-28]\npush eax\nlea eax, [ebp-16]\npush eax\n"
       "call zq_StrConcatAssignVar\nadd esp, 16\njmp .Lzx2\n"},
      {"a copy of one byte appended next: the byte goes on from dl",
       "push dword ptr [ebp-4]\npush dword ptr [ebp+8]\nlea eax, [ebp-28]\npush eax\ncall zq_StrAssignMid1\n"
       "add esp, 12\nlea eax, [ebp-28]\npush eax\nlea eax, [ebp-16]\npush eax\ncall zq_StrConcatAssignVar\n"
       "add esp, 8\n",
       "mov ecx, dword ptr [ebp-4]\ncmp ecx, 1\njl .Lzx1\nmov edx, dword ptr [ebp+8]\ncmp ecx, dword ptr [edx+4]\n"
       "jg .Lzx1\nmov edx, dword ptr [edx]\nmovzx edx, byte ptr [edx+ecx-1]\nmov ecx, dword ptr [ebp-20]\n"
       "sub ecx, 1\ncmp ecx, 40\nja .Lzx1\nmov ecx, dword ptr [ebp-28]\ntest ecx, ecx\njz .Lzx1\n"
       "mov byte ptr [ecx], dl\nmov byte ptr [ecx+1], 0\nmov dword ptr [ebp-24], 1\n" +
           appendTail(".Lzx2") +
           "jmp .Lzx3\n.Lzx1:\npush dword ptr [ebp-4]\npush dword ptr [ebp+8]\nlea eax, [ebp-28]\npush eax\n"
           "call zq_StrAssignMid1\nadd esp, 12\ncmp dword ptr [ebp-24], 1\njne .Lzx2\nmov edx, dword ptr [ebp-28]\n"
           "movzx edx, byte ptr [edx]\n" +
           appendTail(".Lzx2") +
           "jmp .Lzx3\n.Lzx2:\nlea eax, [ebp-28]\npush eax\nlea eax, [ebp-16]\npush eax\n"
           "call zq_StrConcatAssignVar\nadd esp, 8\n.Lzx3:\n"},
      {"a position computed before its push, a shared destination",
       "sub esp, 4\nmov eax, dword ptr [ebp-4]\nadd eax, 1\npush eax\npush dword ptr [ebp+8]\npush offset G\n"
       "call zq_StrConcatAssignMid1\nadd esp, 16\n",
       "mov ecx, dword ptr [ebp-4]\nadd ecx, 1\ncmp ecx, 1\njl .Lzx1\nmov edx, dword ptr [ebp+8]\n"
       "cmp ecx, dword ptr [edx+4]\njg .Lzx1\nmov edx, dword ptr [edx]\nmovzx edx, byte ptr [edx+ecx-1]\n"
       "mov eax, offset G\nmov ecx, dword ptr [eax+4]\ncmp ecx, dword ptr [eax+8]\njae .Lzx1\n"
       "add ecx, dword ptr [eax]\nmov byte ptr [ecx], dl\nmov byte ptr [ecx+1], 0\nadd dword ptr [eax+4], 1\n"
       "jmp .Lzx2\n.Lzx1:\nsub esp, 4\nmov eax, dword ptr [ebp-4]\nadd eax, 1\npush eax\npush dword ptr [ebp+8]\n"
       "push offset G\ncall zq_StrConcatAssignMid1\nadd esp, 16\n.Lzx2:\n"},
      {"an argument in a scratch register stays a call",
       "push ecx\npush dword ptr [ebp+8]\nlea eax, [ebp-16]\npush eax\ncall zq_StrConcatAssignMid1\nadd esp, 12\n",
       "push ecx\npush dword ptr [ebp+8]\nlea eax, [ebp-16]\npush eax\ncall zq_StrConcatAssignMid1\nadd esp, 12\n"},
      {"an argument read through one stays a call",
       "push dword ptr [eax+4]\nlea eax, [ebp-16]\npush eax\ncall zq_StrConcatAssignVar\nadd esp, 8\n",
       "push dword ptr [eax+4]\nlea eax, [ebp-16]\npush eax\ncall zq_StrConcatAssignVar\nadd esp, 8\n"},
      {"a stack not left as it was stays a call",
       "sub esp, 4\npush ebx\npush esi\ncall zq_StrConcatAssignVar\nadd esp, 8\n",
       "sub esp, 4\npush ebx\npush esi\ncall zq_StrConcatAssignVar\nadd esp, 8\n"},
      {"ASC of a byte of a frame variable",
       "sub esp, 8\nmov eax, dword ptr [ebp-4]\nadd eax, 1\npush eax\nlea eax, [ebp-16]\npush eax\ncall zq_ASC\n"
       "add esp, 16\n",
       "mov ecx, dword ptr [ebp-4]\nadd ecx, 1\ncmp ecx, 1\njl .Lzx1\ncmp ecx, dword ptr [ebp-12]\njg .Lzx1\n"
       "mov edx, dword ptr [ebp-16]\nmovzx eax, byte ptr [edx+ecx-1]\njmp .Lzx2\n.Lzx1:\nsub esp, 8\n"
       "mov eax, dword ptr [ebp-4]\nadd eax, 1\npush eax\nlea eax, [ebp-16]\npush eax\ncall zq_ASC\nadd esp, 16\n"
       ".Lzx2:\n"},
      {"the length of a shared variable",
       "push -1\npush offset G\ncall _zq_StrLen\nadd esp, 8\n",
       "mov edx, offset G\nmov eax, dword ptr [edx+4]\ntest eax, eax\njs .Lzx1\njmp .Lzx2\n.Lzx1:\npush -1\n"
       "push offset G\ncall _zq_StrLen\nadd esp, 8\n.Lzx2:\n"},
      {"a byte of an array element: the arguments popped, the call pushes them again",
       "sub esp, 8\npush 1\nmov eax, dword ptr [ebp-4]\nimul eax, eax, 12\nlea edx, [ebp+eax-64]\npush edx\n"
       "call zq_StrCharCode\nadd esp, 16\n",
       "sub esp, 8\npush 1\nmov eax, dword ptr [ebp-4]\nimul eax, eax, 12\nlea edx, [ebp+eax-64]\npop ecx\n"
       "add esp, 8\ncmp ecx, 1\njl .Lzx1\ncmp ecx, dword ptr [edx+4]\njg .Lzx1\nmov edx, dword ptr [edx]\n"
       "movzx eax, byte ptr [edx+ecx-1]\njmp .Lzx2\n.Lzx1:\nsub esp, 8\npush ecx\npush edx\ncall zq_StrCharCode\n"
       "add esp, 16\n.Lzx2:\n"},
      {"the length of an array element, a size other than -1 taking the call",
       "push ebx\nlea eax, [ebp+ecx-40]\npush eax\ncall zq_StrLen\nadd esp, 8\n",
       "push ebx\nlea eax, [ebp+ecx-40]\npush eax\npop edx\npop ecx\ncmp ecx, -1\njne .Lzx1\n"
       "mov eax, dword ptr [edx+4]\ntest eax, eax\njs .Lzx1\njmp .Lzx2\n.Lzx1:\npush ecx\npush edx\n"
       "call zq_StrLen\nadd esp, 8\n.Lzx2:\n"},
      // A pointer may name one of the runtime's pooled temporaries, which only
      // the call releases.
      {"a byte read through a pointer stays a call",
       "sub esp, 8\npush 1\npush dword ptr [ebp+8]\ncall zq_StrCharCode\nadd esp, 16\n",
       "sub esp, 8\npush 1\npush dword ptr [ebp+8]\ncall zq_StrCharCode\nadd esp, 16\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    x86State = X86State{};
    EXPECT_EQ(x86InlineByteCalls(c.body), c.expected);
  }
}

// Frame operands through esp, also in code placed after the epilogue that
// only jumps reach.
TEST(X86Frame, EspAfterTheEpilogue) {
  const std::string body = "push ebp\nmov ebp, esp\nsub esp, 8\nmov eax, dword ptr [ebp-4]\ncmp eax, 1\njl .L_1\n"
                           ".L_2:\nmov esp, ebp\npop ebp\nret\n.L_1:\nsub esp, 4\npush dword ptr [ebp-8]\ncall f\n"
                           "add esp, 8\njmp .L_2\n";
  EXPECT_EQ(x86FrameThroughEsp(body, 8, false, 8, true),
            "push ebp\nmov ebp, esp\nsub esp, 8\nmov eax, dword ptr [esp+4]\ncmp eax, 1\njl .L_1\n.L_2:\n"
            "add esp, 8\npop ebp\nret\n.L_1:\nsub esp, 4\npush dword ptr [esp+4]\ncall f\nadd esp, 8\njmp .L_2\n");
  // The frame goes by an addition of what esp holds below ebp there; the
  // entry procedure's realigned frame keeps the move.
  const std::string pushed = "push ebp\nmov ebp, esp\nsub esp, 8\npush eax\nmov esp, ebp\npop ebp\nret\n";
  EXPECT_EQ(x86FrameThroughEsp(pushed, 8, false, 8, true),
            "push ebp\nmov ebp, esp\nsub esp, 8\npush eax\nadd esp, 12\npop ebp\nret\n");
  EXPECT_EQ(x86FrameThroughEsp(pushed, 8, true, 8, true), pushed);
  // A depth the jumps do not agree on: the text stays with ebp.
  const std::string uneven = "push ebp\nmov ebp, esp\nsub esp, 8\njl .L_1\npush eax\njmp .L_1\nmov esp, ebp\n"
                             "pop ebp\nret\n.L_1:\nmov eax, dword ptr [ebp-4]\n";
  EXPECT_EQ(x86FrameThroughEsp(uneven, 8, false, 8, true), uneven);
}

// The buffer bound of the inline copy is the runtime's own keep rule.
TEST(X86Frame, InlineCopyKeepsWhatTheRuntimeKeeps) {
  for (intptr_t size = 0; size <= 100; size++)
    EXPECT_EQ(zq_hStrKeepsBuffer(size, 1), size >= 1 && size <= x86KeptForOneByte) << size;
}

// ---- register classes, driven through a stand-in of the back-end table ----

struct RegCallLog {
  std::string text;
  std::vector<std::pair<IrVreg*, int64_t>> distances;
  RegClass* cls = nullptr;
};
RegCallLog regLog;

int64_t logDistance(IrVreg* v) {
  for (auto& [vreg, d] : regLog.distances)
    if (vreg == v)
      return d;
  return 0x7FFFFFFF;
}
void logLoad(int64_t r, IrVreg* v, bool) {
  v->regNum = r;
  regLog.text += "load" + std::to_string(r) + " ";
}
void logStore(IrVreg* v, IrVreg*) {
  regLog.text += "spill" + std::to_string(v->regNum) + " ";
  regLog.cls->ops.free(regLog.cls, v->regNum);
  v->regNum = -1;
}
void logXchg(int64_t r) { regLog.text += "fxch" + std::to_string(r) + " "; }

IrVreg freshReg() {
  IrVreg v{};
  v.kind = IR_VREGTYPE_REG;
  v.regNum = -1;
  return v;
}

class RegClassTest : public testing::Test {
 protected:
  void SetUp() override {
    saved = irActive();
    irActive().irGetDistance = logDistance;
    irActive().irLoadVr = logLoad;
    irActive().irStoreVr = logStore;
    irActive().irXchgTos = logXchg;
    regLog = RegCallLog{};
    for (IrVreg& v : vregs)
      v = freshReg();
  }
  void TearDown() override {
    irActive() = saved;
    regDeleteClass(cls);
  }
  RegClass* make(bool stack) {
    static const int64_t masks[] = {7, 6, 6, 7, 7, 7, 12, 12};
    static const int64_t floatMasks[] = {12, 12, 12, 12, 12, 12, 12, 12};
    cls = stack ? regNewClass(1, 7, floatMasks, true) : regNewClass(0, 6, masks, false);
    regLog.cls = cls;
    return cls;
  }
  int64_t ensure(int i, int64_t size = 4) { return cls->ops.ensure(cls, &vregs[i], nullptr, size); }
  BackendTable saved{};
  RegClass* cls = nullptr;
  IrVreg vregs[12]{};
};

TEST_F(RegClassTest, OrdinaryOrderAndSizes) {
  struct Case {
    int64_t size;
    std::vector<int64_t> expected;  // eax 5, ebx 4, ecx 3, esi 2, edi 1, edx 0
  };
  const Case cases[] = {{4, {5, 4, 3, 2, 1, 0}}, {1, {5, 4, 3, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    SetUp();
    make(false);
    std::vector<int64_t> got;
    for (size_t i = 0; i < c.expected.size(); i++)
      got.push_back(cls->ops.allocate(cls, &vregs[i], nullptr, c.size));
    EXPECT_EQ(got, c.expected);
    regDeleteClass(cls);
    cls = nullptr;
  }
}

TEST_F(RegClassTest, OrdinaryFreeReuseAndVictims) {
  make(false);
  for (int i = 0; i < 6; i++)
    ensure(i);
  cls->ops.free(cls, 3);
  cls->ops.free(cls, 3);  // already free: nothing
  EXPECT_EQ(ensure(6), 3);
  EXPECT_EQ(cls->ops.getNext(cls, 5), -1);
  // Equal distances: the higher index (eax) goes first.
  regLog.text.clear();
  EXPECT_EQ(ensure(7), 5);
  EXPECT_EQ(regLog.text, "spill5 load5 ");
  // The largest distance goes; a pinned operand never does, nor the
  // register of the requesting vreg's own high part.
  for (int64_t r = 0; r < 6; r++)
    cls->cost[r] = r;
  cls->cost[4] = 100;
  cls->pinned = uint64_t{1} << 4;
  EXPECT_EQ(ensure(8), 5);
  cls->cost[5] = 200;
  vregs[11].regNum = 5;
  vregs[10].auxVreg = &vregs[11];
  regLog.text.clear();
  EXPECT_EQ(ensure(10), 3);
  EXPECT_EQ(regLog.text, "spill3 load3 ");
  // assign on a taken register changes its owner without a spill.
  regLog.text.clear();
  cls->ops.assign(cls, 4, &vregs[9], nullptr);
  EXPECT_EQ(regLog.text, "");
  EXPECT_EQ(cls->owner[4], &vregs[9]);
}

TEST_F(RegClassTest, X87Stack) {
  make(true);
  int64_t a = ensure(0), b = ensure(1), c = ensure(2);
  EXPECT_EQ(cls->ops.getRealReg(cls, a), 2);
  EXPECT_EQ(cls->ops.getRealReg(cls, b), 1);
  EXPECT_EQ(cls->ops.getRealReg(cls, c), 0);
  regLog.text.clear();
  ensure(0);
  EXPECT_EQ(regLog.text, "fxch" + std::to_string(a) + " ");
  EXPECT_EQ(cls->stackPos[a], 0);
  EXPECT_EQ(cls->stackPos[c], 2);
  cls->ops.free(cls, b);  // position 1: the value at 2 moves to 1
  EXPECT_EQ(cls->stackPos[c], 1);
  // A full stack spills its top for an eighth value.
  for (int i = 3; i < 8; i++)
    ensure(i);
  int64_t top = cls->ops.getFirst(cls);
  regLog.text.clear();
  ensure(8);
  EXPECT_EQ(regLog.text, "spill" + std::to_string(top) + " load" + std::to_string(top) + " ");
  // assign with any index pushes a new top.
  int64_t r = cls->ops.assign(cls, 6, &vregs[9], nullptr);
  EXPECT_EQ(cls->stackPos[r], 0);
}

// ---- the back end driven through its table, no parser ---------------------

// Procedures built directly from the table's operations, written as one
// module, assembled with as --32 and called from a small C program.
class X86Harness : public testing::Test {
 protected:
  void SetUp() override {
    cfgSetDefaults();
    cfgSetOption(CFG_OPT_TARGET, CFG_SYS_LINUX);
    cfgSetOption(CFG_OPT_CPU, CFG_CPU_686);
    cfgSetOption(CFG_OPT_BACKEND, CFG_BACKEND_GAS);
    cfgRefreshTarget();
    diagInit();
    symInit(true);
    ASSERT_TRUE(irSelectBackend());
    base = testTempPath("x86h", testing::UnitTest::GetInstance()->current_test_info()->name());
    cfgEnv.backendOutputName = base + ".asm";
    ASSERT_TRUE(irActive().irEmitBegin());
  }
  void TearDown() override {
    irReleaseBackend();
    symEnd();
    diagEnd();
    for (const char* ext : {".asm", ".o", "_main.c", "", ".log", ".out"})
      std::remove((base + ext).c_str());
  }
  static Symbol* proc(const char* name, Dtype result) {
    Symbol* p = symNew(SYM_NEW_KEEPCASE, nullptr, symGlobalList(), nullptr, SYM_PROC, name, nullptr, result,
                       nullptr, 0, 0);
    p->proc.realDtype = result;
    p->proc.callConv = CALLCONV_CDECL;
    p->proc.paramList.owner = p;
    p->proc.localList.owner = p;
    p->attrib |= SYM_ATTRIB_PUBLIC;
    return p;
  }
  static IrVreg* reg() { return irActive().irAllocVreg(DT_LONG, nullptr); }
  static IrVreg* imm(int64_t value) { return irActive().irAllocVregImm(DT_LONG, nullptr, value); }
  static IrVreg* set(int64_t value) {
    IrVreg* v = reg();
    irActive().irEmitStore(v, imm(value));
    return v;
  }
  static IrVreg* add(IrVreg* a, IrVreg* b) {
    IrVreg* r = reg();
    irActive().irEmitBop(AST_OP_ADD, a, b, r, nullptr);
    return r;
  }
  // A LONG function without parameters whose body returns what body() gives.
  std::string define(const char* name, const std::function<IrVreg*()>& body) {
    BackendTable& ir = irActive();
    Symbol* p = proc(name, DT_LONG);
    Symbol* init = symAddLabelAnon();
    Symbol* exit = symAddLabelAnon();
    ir.irSetProcBeginLine(p);
    ir.irEmitProcBegin(p, init);
    IrVreg* value = body();
    ir.irEmitLoadRes(value, reg());
    ir.irEmitLabel(exit);
    ir.irEmitProcEnd(p, init, exit);
    ir.irSetProcEndLine(p);
    return symGetBackendName(p);
  }
  // The text of one procedure of the written module.
  std::string procText(const std::string& asmText, const std::string& name) {
    size_t at = asmText.find("\n" + name + ":\n");
    size_t end = asmText.find(".size " + name, at);
    return at == std::string::npos ? "" : asmText.substr(at, end - at);
  }
  // Writes the module, assembles it, and runs a C main that prints each
  // function's result on a line; what the program printed.
  std::string run(const std::vector<std::string>& names, const std::string& extraC = "") {
    irActive().irEmitEnd();
    asmText = readFile(base + ".asm");
    EXPECT_EQ(runTool({"as", "--32", "-o", base + ".o", base + ".asm"}, base + ".log"), 0) << readFile(base + ".log");
    std::string c = "#include <stdio.h>\n" + extraC;
    for (const std::string& n : names)
      c += "int " + n + "(void);\n";
    c += "int main(void) {\n";
    for (const std::string& n : names)
      c += "  printf(\"%d\\n\", " + n + "());\n";
    c += "  return 0;\n}\n";
    std::ofstream(base + "_main.c") << c;
    if (runTool({"gcc", "-m32", "-w", "-o", base, base + "_main.c", base + ".o"}, base + ".log") != 0) {
      ADD_FAILURE() << readFile(base + ".log");
      return "";
    }
    runTool({base}, base + ".out");
    return readFile(base + ".out");
  }
  std::string base, asmText;
};

bool have32BitGcc() {
  static const bool ok = [] {
    std::string probe = testTempPath("x86h", "probe");
    std::ofstream(probe + ".c") << "int main(void) { return 0; }\n";
    bool built = runTool({"gcc", "-m32", "-o", probe, probe + ".c"}, probe + ".log") == 0;
    for (const char* ext : {".c", "", ".log"})
      std::remove((probe + ext).c_str());
    return built;
  }();
  return ok;
}

TEST_F(X86Harness, RegistersReuseSpillAndSurviveCalls) {
  if (!have32BitGcc())
    ZQC_SKIP_WITHOUT("a 32-bit C toolchain");
  // t = a + b with a dying: the add works in a's register, no move follows.
  std::string reuse = define("REUSE", [] {
    IrVreg* a = set(40);
    IrVreg* b = set(2);
    return add(a, b);
  });
  // A value live across a call moves to ebx, which the procedure saves.
  Symbol* clobber = proc("clobber", DT_LONG);
  std::string across = define("ACROSS", [&] {
    IrVreg* a = set(1000);
    IrVreg* r = reg();
    irActive().irEmitCall(clobber, 0, r, 1);
    return add(a, r);
  });
  // Seven live values in six registers: one is spilled and comes back.
  std::string spill = define("SPILL", [] {
    std::vector<IrVreg*> v;
    for (int i = 1; i <= 7; i++)
      v.push_back(set(i * 100 + i));
    IrVreg* sum = v[6];
    for (int i = 5; i >= 0; i--)
      sum = add(v[static_cast<size_t>(i)], sum);
    return sum;
  });
  // Eight live doubles on a seven-register x87 stack: the eighth spills the
  // top, which is read back from its slot.
  std::string floats = define("FLOATS", [] {
    BackendTable& ir = irActive();
    std::vector<IrVreg*> v;
    for (int i = 1; i <= 8; i++) {
      v.push_back(ir.irAllocVreg(DT_DOUBLE, nullptr));
      ir.irEmitStore(v.back(), ir.irAllocVregImmF(DT_DOUBLE, nullptr, i * 100.25));
    }
    IrVreg* sum = v[7];
    for (int i = 6; i >= 0; i--) {
      IrVreg* r = ir.irAllocVreg(DT_DOUBLE, nullptr);
      ir.irEmitBop(AST_OP_ADD, v[static_cast<size_t>(i)], sum, r, nullptr);
      sum = r;
    }
    IrVreg* whole = reg();
    ir.irEmitConvert(whole, sum);
    return whole;
  });
  std::string out = run({reuse, across, spill, floats}, "int clobber(void) { return 7; }\n");
  EXPECT_EQ(out, "42\n1007\n2828\n3609\n");
  std::string r = procText(asmText, reuse);
  EXPECT_NE(r.find("mov eax, 40\nmov ebx, 2\nadd eax, ebx\n"), std::string::npos) << r;
  std::string c = procText(asmText, across);
  EXPECT_NE(c.find("sub esp, 8\nmov dword ptr [esp+4], ebx\nmov eax, 1000\nmov ebx, eax\ncall clobber\n"
                   "add ebx, eax\nmov eax, ebx\n"),
            std::string::npos)
      << c;
  EXPECT_NE(c.find("mov ebx, dword ptr [esp+4]\nadd esp, 8\n"), std::string::npos) << c;
  std::string s = procText(asmText, spill);
  EXPECT_NE(s.find("mov dword ptr [esp+"), std::string::npos) << s;
  std::string f = procText(asmText, floats);
  size_t spilled = f.find("fstp qword ptr [esp+");
  ASSERT_NE(spilled, std::string::npos) << f;
  // Seven loads come before the spill, the eighth after it; the sums work
  // on the stack and read the spilled value from its slot.
  size_t loads = 0;
  for (size_t at = f.find("fld qword ptr ["); at < spilled; at = f.find("fld qword ptr [", at + 1))
    loads++;
  EXPECT_EQ(loads, 7u) << f;
  EXPECT_NE(f.find("fadd qword ptr [esp+"), std::string::npos) << f;
  EXPECT_NE(f.find("fadd st(0), st("), std::string::npos) << f;
}

// 64-bit values as register pairs: halves moved together into preserved
// registers across a call, and a pair spilled whole when seven registers
// are wanted at once.
TEST_F(X86Harness, PairsSurviveCallsAndSpills) {
  if (!have32BitGcc())
    ZQC_SKIP_WITHOUT("a 32-bit C toolchain");
  BackendTable& ir = irActive();
  auto wide = [&](int64_t value) {
    IrVreg* v = ir.irAllocVreg(DT_LONGINT, nullptr);
    ir.irEmitStore(v, ir.irAllocVregImm(DT_LONGINT, nullptr, value));
    return v;
  };
  auto wideOp = [&](int32_t op, IrVreg* a, IrVreg* b) {
    IrVreg* r = ir.irAllocVreg(DT_LONGINT, nullptr);
    ir.irEmitBop(op, a, b, r, nullptr);
    return r;
  };
  // high * 1000 + low of a 64-bit value.
  auto halves = [&](IrVreg* v) {
    IrVreg* high = wideOp(AST_OP_SHR, v, ir.irAllocVregImm(DT_LONG, nullptr, 32));
    IrVreg* h = reg();
    ir.irEmitConvert(h, high);
    IrVreg* l = reg();
    ir.irEmitConvert(l, v);
    IrVreg* scaled = reg();
    ir.irEmitBop(AST_OP_MUL, h, imm(1000), scaled, nullptr);
    return add(scaled, l);
  };
  Symbol* clobber = proc("clobber", DT_LONG);
  std::string across = define("PAIRCALL", [&] {
    IrVreg* a = wide((int64_t{3} << 32) + 5);
    IrVreg* r = reg();
    ir.irEmitCall(clobber, 0, r, 1);
    IrVreg* w = ir.irAllocVreg(DT_LONGINT, nullptr);
    ir.irEmitConvert(w, r);
    return halves(wideOp(AST_OP_ADD, a, w));
  });
  // The spill as the flush writes it, before the text passes drop what
  // nothing reads.
  setenv("ZQC_X86_NO_PEEPHOLE", "1", 1);
  std::string spill = define("PAIRSPILL", [&] {
    IrVreg* p1 = wide((int64_t{1} << 32) + 1);
    IrVreg* p2 = wide((int64_t{2} << 32) + 20);
    IrVreg* p3 = wide((int64_t{4} << 32) + 300);
    IrVreg* n = set(4000);
    IrVreg* t = wideOp(AST_OP_ADD, p1, p2);
    IrVreg* w = ir.irAllocVreg(DT_LONGINT, nullptr);
    ir.irEmitConvert(w, n);
    return halves(wideOp(AST_OP_SUB, wideOp(AST_OP_ADD, t, w), p3));
  });
  unsetenv("ZQC_X86_NO_PEEPHOLE");
  // A LONGINT function whose result pair goes to edx:eax.
  Symbol* p = proc("WIDERES", DT_LONGINT);
  Symbol* init = symAddLabelAnon();
  Symbol* exit = symAddLabelAnon();
  ir.irSetProcBeginLine(p);
  ir.irEmitProcBegin(p, init);
  IrVreg* sum = wideOp(AST_OP_ADD, wide((int64_t{5} << 32) + 1), wide(2));
  ir.irEmitLoadRes(wideOp(AST_OP_SUB, sum, wide(-(int64_t{1} << 32))), ir.irAllocVreg(DT_LONGINT, nullptr));
  ir.irEmitLabel(exit);
  ir.irEmitProcEnd(p, init, exit);
  ir.irSetProcEndLine(p);
  std::string out = run({across, spill, "widecheck"},
                        "int clobber(void) { return 7; }\n"
                        "long long WIDERES(void);\n"
                        "int widecheck(void) { return WIDERES() == 0x600000003LL; }\n");
  EXPECT_EQ(out, "3012\n2721\n1\n");
  // The result leaves its pair for edx:eax without passing through memory.
  std::string w = procText(asmText, "WIDERES");
  EXPECT_NE(w.find("mov edx, e"), std::string::npos) << w;
  EXPECT_EQ(w.find("mov edx, dword ptr"), std::string::npos) << w;
  // Both halves in preserved registers before the call, none stored.
  std::string c = procText(asmText, across);
  std::string before = c.substr(0, c.find("call clobber"));
  for (const char* stored : {"], eax\n", "], ecx\n", "], edx\n"})
    EXPECT_EQ(before.find(stored), std::string::npos) << c;
  EXPECT_NE(before.find("mov ebx, "), std::string::npos) << c;
  EXPECT_NE(before.find("mov esi, "), std::string::npos) << c;
  // The spilled pair: two stores into one 8-byte slot, read back the same way.
  std::string s = procText(asmText, spill);
  // (after the prologue, which saves edi last)
  size_t at = s.find("mov dword ptr [esp+", s.find("], edi\n"));
  ASSERT_NE(at, std::string::npos) << s;
  int low = std::stoi(s.substr(at + 19));
  EXPECT_NE(s.find("mov dword ptr [esp+" + std::to_string(low + 4) + "], ", at), std::string::npos) << s;
  EXPECT_NE(s.find(", dword ptr [esp+" + std::to_string(low + 4) + "]"), std::string::npos) << s;
}

struct Program {
  const char* name;
  const char* source;
  std::vector<std::string> asmLines;   // each must appear in the .asm file
  std::vector<std::string> absent;     // none may appear in it
  const char* output;
  std::vector<std::string> options = {};  // more compiler options
};

const char* const kLevelSource =
    "DIM AS DOUBLE z, n, one = 1\nn = z / z\n"
    "PRINT n > one; n < one; n = n; n <> n; n >= one; n <= one\n"
    "IF n < one THEN PRINT \"lt\" ELSE PRINT \"ge\"\n"
    "DIM x AS DOUBLE = -2.5, s AS SINGLE = 2.5, big AS DOUBLE = 1e300\n"
    "PRINT INT(x); FIX(x); FRAC(x); INT(s); FIX(-s); INT(0.5); INT(big) = big; FIX(0.0)\n"
    "DIM AS LONG i = 3, j = 5\nPRINT i < j; i = j\n"
    "PRINT INT(-z); FIX(-z); FRAC(-z); FIX(x / 5)\n";
const char* const kBoolFloatSource =
    "DIM t AS BOOLEAN = TRUE, f AS BOOLEAN\nDIM AS DOUBLE a, z = 5\nDIM s AS SINGLE\nDIM arr(2) AS DOUBLE\n"
    "a = t\ns = t\nz = f\narr(1) = t\nPRINT a; s; z; arr(1)\n";
// With a NaN operand only <> holds, and a zero keeps its sign, at every level.
const char* const kLevelOutput = " 0 0 0-1 0 0\nge\n-3-2-0.5 2-2 0-1 0\n-1 0\n-0 0-0-0\n";

bool haveRuntime32() {
  std::string lib = std::string(ZQC_BINARY_DIR) + "/lib/linux-x86/libzq.a";
  return ::access(lib.c_str(), R_OK) == 0;
}

class X86Program : public testing::TestWithParam<Program> {};

TEST_P(X86Program, AssemblesAndRuns) {
  const Program& p = GetParam();
  std::string base = testTempPath("x86", p.name);
  {
    std::ofstream(base + ".bas") << p.source;
  }
  std::string zqc = std::string(ZQC_BINARY_DIR) + "/zqc";
  // -R keeps the assembly; the object is made by the assembler.
  std::string module = base.substr(base.rfind('/') + 1);
  std::vector<std::string> args = {zqc, "-target", "linux-x86", "-gen", "gas", "-R", "-c", base + ".bas", "-m", module,
                                   "-o", base + ".o"};
  args.insert(args.end(), p.options.begin(), p.options.end());
  ASSERT_EQ(runTool(args, base + ".log"), 0) << readFile(base + ".log");
  std::string text = readFile(base + ".asm");
  for (const std::string& line : p.asmLines)
    EXPECT_NE(text.find(line), std::string::npos) << "missing: " << line << "\n" << text;
  for (const std::string& line : p.absent)
    EXPECT_EQ(text.find(line), std::string::npos) << "unexpected: " << line << "\n" << text;
  if (haveRuntime32()) {
    std::vector<std::string> link = {zqc, "-target", "linux-x86", base + ".bas", "-x", base};
    link.insert(link.end(), p.options.begin(), p.options.end());
    EXPECT_EQ(runTool(link, base + ".log"), 0) << readFile(base + ".log");
    EXPECT_EQ(runTool({base}, base + ".out"), 0);
    EXPECT_EQ(readFile(base + ".out"), p.output);
  }
  for (const char* ext : {".bas", ".asm", ".log", ".out", ".o", ""})
    std::remove((base + ext).c_str());
}

const Program programs[] = {
    // On linux even a procedure without locals keeps the stack aligned to 16.
    {"frames",
     "SUB quiet()\nEND SUB\n"
     "SUB pair STDCALL (BYVAL a AS LONG, BYVAL b AS LONG)\n  PRINT a + b\nEND SUB\n"
     "quiet\npair 40, 2\n",
     {"QUIET:\n.type QUIET, @function\npush ebp\nmov ebp, esp\nsub esp, 8\n", "ret\n.size QUIET, .-QUIET\n",
      "ret 8\n.size PAIR",
      "main:\n.type main, @function\npush ebp\nmov ebp, esp\nand esp, 0xFFFFFFF0\nsub esp, ",
      "mov esp, ebp\npop ebp\nret\n.size main, .-main\n", "\t.intel_syntax noprefix\n"},
     {},
     " 42\n"},
    {"data",
     "DIM SHARED s AS STRING * 10 = \"abc\"\nDIM SHARED q AS LONGINT = -1\nDIM SHARED b AS BOOLEAN = TRUE\n"
     "DIM SHARED d AS DOUBLE\nDIM SHARED n AS LONG = -5\n"
     "SUB hello() CONSTRUCTOR\n  PRINT \"ctor\"\nEND SUB\n"
     "PRINT LEFT(s, 3); q; b; d; n\n",
     {".ascii \"abc\\0\"\n.skip 7,0\n", ".quad 0xFFFFFFFFFFFFFFFF\n", ".byte 1\n", ".long -5\n",
      ".balign 8\n\t.lcomm\tD$,8\n", "\n.section .ctors, \"aw\", @progbits\n.int HELLO\n",
      "\n.section .rodata\n"},
     {},
     "ctor\nabc-1true 0-5\n"},
    // The x87 stack is empty between statements: a call whose floating-point
    // result is dropped pops it.
    {"floats",
     "FUNCTION half(BYVAL x AS DOUBLE) AS DOUBLE\n  RETURN x / 2\nEND FUNCTION\n"
     "DIM i AS LONG\nFOR i = 1 TO 20\n  half(i)\nNEXT\n"
     "DIM s AS SINGLE = 1.5\nPRINT half(5); s * 2; CLNG(2.5); CLNG(3.5); CLNG(-2.5); INT(-2.5); FIX(-2.5)\n",
     {"fstp st(0)"},
     {},
     " 2.5 3 2 4-2-3-2\n"},
    // Unwind information (-e) around a frame, in the order the assembler
    // needs it.
    {"unwind",
     "SUB hi(BYVAL n AS LONG)\n  PRINT n\nEND SUB\nhi 3\n",
     {"HI:\n.type HI, @function\n.cfi_startproc\npush ebp\n.cfi_def_cfa_offset 8\n.cfi_offset 5, -8\n"
      "mov ebp, esp\n.cfi_def_cfa_register 5\n",
      "add esp, 8\npop ebp\n.cfi_restore 5\n.cfi_def_cfa 4, 4\nret\n.size HI, .-HI\n.cfi_endproc\n"},
     {},
     " 3\n",
     {"-e"}},
    // SSE mode: arithmetic in the operands' precision on values kept in
    // xmm registers, with memory sources read in place.
    {"sse",
     "DIM a AS SINGLE = 1.5, b AS SINGLE = 0.25\nDIM d AS DOUBLE = 2\n"
     "PRINT a + b; a * b > b; d / 4; SQR(d) < 1.5; SQR(a * 6)\n",
     {"movss xmm6, dword ptr [esp+32]\naddss xmm6, dword ptr [esp+28]\n", "mulss xmm6, dword ptr [esp+28]\ncomiss xmm6, dword ptr [esp+28]\nseta al\n",
      "divsd xmm6, qword ptr [", "sqrtsd xmm6, xmm6\ncomisd xmm6, qword ptr ["},
     {"fadd", "fmul", "fdiv"},
     " 1.75-1 0.5-1 3\n",
     {"-fpu", "sse"}},
    // SSE mode keeps a chain of operations in one xmm register: no store
    // and reload between them.
    {"xmmchain",
     "DIM AS DOUBLE a = 1.5, b = -2.25, c = 0.125, e\ne = a * b + c\nPRINT e\n"
     "DIM AS SINGLE p = 3, q = 0.5, r = 1\nPRINT p * q + r * p - q\n",
     {"movsd xmm6, qword ptr [esp+52]\nmulsd xmm6, qword ptr [esp+44]\naddsd xmm6, qword ptr [esp+36]\n"
      "movsd qword ptr [esp+28], xmm6\n",
      "movss xmm6, dword ptr [esp+32]\nmulss xmm6, dword ptr [esp+28]\nmovss xmm5, dword ptr [esp+24]\n"
      "mulss xmm5, dword ptr [esp+32]\naddss xmm6, xmm5\nsubss xmm6, dword ptr [esp+28]\n"},
     {"fld", "fstp", "xmm0"},
     "-3.25\n 4\n",
     {"-fpu", "sse"}},
    // ATAN2 of register values goes through an x87 detour: the operands
    // from their registers (or memory) onto the x87 stack through [esp], the
    // result back into a register.
    {"xmmatan2",
     "DIM AS DOUBLE x = -1.75, y = 4.5\nDIM AS SINGLE s = 0.5\n"
     "PRINT ATAN2(x * y, x - y) + ATAN2(s * 2, y); ATAN2(s, s + 1)\n",
     {"sub esp, 8\nmovsd qword ptr [esp], xmm6\nfld qword ptr [esp]\nmovsd qword ptr [esp], xmm5\n"
      "fld qword ptr [esp]\nfpatan\nfstp qword ptr [esp]\nmovsd xmm6, qword ptr [esp]\nadd esp, 8\n",
      "fld dword ptr [esp+24]\nmovss dword ptr [esp], xmm6\nfld dword ptr [esp]\nfpatan\nfstp dword ptr [esp]\n"},
     {},
     "-2.022984847521722 0.3217506\n",
     {"-fpu", "sse"}},
    // A value live across a call waits in ebx; a procedure with inline
    // assembly saves ebx, esi and edi, which the line may change.
    {"asmsaves",
     "FUNCTION clob() AS LONG\n  ASM\n    mov ebx, 12345\n    mov esi, 777\n    mov edi, 999\n  END ASM\n"
     "  RETURN 1\nEND FUNCTION\n"
     "DIM AS LONG k = 10, r\nr = (k + 1) * (k + 2) + clob() + (k + 3)\nPRINT r\n",
     {"mov dword ptr [ebp-8], ebx\nmov dword ptr [ebp-12], esi\nmov dword ptr [ebp-16], edi\n",
      "mov ebx, dword ptr [ebp-8]\nmov esi, dword ptr [ebp-12]\nmov edi, dword ptr [ebp-16]\n",
      "mov ebx, eax\ncall CLOB\n"},
     {},
     " 146\n"},
    // A SHORT from a float out of its range saturates in SSE mode (the
    // other back ends leave that conversion undefined); rounding goes to
    // the nearest even integer as on the x87.
    {"sse_short",
     "DIM s AS SINGLE = 40000.7\nDIM h AS SHORT = s\nDIM u AS USHORT = s\nDIM d AS DOUBLE = -40000.2\n"
     "DIM g AS SHORT = d\nDIM i AS LONG = d\nPRINT h; u; g; i; CSHORT(s / 2); CINT(2.5!); FIX(-2.5)\n",
     {"cvtps2dq xmm7, xmm7\npackssdw xmm7, xmm7", "cvtss2si eax, dword ptr [esp+", "cvtsd2si eax, qword ptr [esp+"},
     {"fistp dword ptr"},
     " 32767 40001-32768-40000 20000 2-2\n",
     {"-fpu", "sse"}},
    // -vec 2: four SINGLE fields added pairwise in one packed add, a sum of
    // products as one packed multiply and a horizontal add, and -fpmode fast
    // sine and reciprocal by their SSE approximations.
    {"vector",
     "TYPE V4\n  x AS SINGLE\n  y AS SINGLE\n  z AS SINGLE\n  w AS SINGLE\nEND TYPE\n"
     "DIM AS V4 a, b, c\nb.x = 1 : b.y = 2 : b.z = 3 : b.w = 4\nc.x = 0.5 : c.y = 0.25 : c.z = 2 : c.w = 8\n"
     "a.x = b.x + c.x\na.y = b.y + c.y\na.z = b.z + c.z\na.w = b.w + c.w\n"
     "DIM d AS SINGLE = b.x * c.x + b.y * c.y + b.z * c.z\nCONST one AS SINGLE = 1\n"
     "PRINT a.x; a.y; a.z; a.w; d; CINT(SIN(d) * 100); CINT(one / d * 100)\n",
     {"movups xmm0, xmmword ptr [", "addps xmm0, xmm1", "mulps xmm0, xmm1", "shufps xmm1, xmm1, 0x55",
      "movlhps xmm0, xmm7", "cvttss2si eax, xmm6\nmovss xmm7, dword ptr [", "rcpss xmm6, xmm6"},
     {"fsin", "fld1"},
     " 1.5 2.25 5 12 7 66 14\n",
     {"-fpu", "sse", "-vec", "2", "-fpmode", "fast"}},
    // The processor levels: the x87 compare and rounding forms, the parity
    // test that gives a NaN operand the same outcomes at every level, and
    // the compare-to-value forms (no set-byte instruction on the 386).
    {"level386", kLevelSource,
     {"fcomp qword ptr [", "fnstsw ax\n", "test ah, 0b01000001\n", "fldcw [esp]\n", ", -1\njl "},
     {"fcomip", "fcmov", "setl"}, kLevelOutput, {"-arch", "386"}},
    {"level486", kLevelSource,
     {"fcomp qword ptr [", "fnstsw ax\n", "sahf\n", "jp ", "fldcw [esp]\n", "setl "},
     {"fcomip", "fcmov"}, kLevelOutput, {"-arch", "486"}},
    {"level586", kLevelSource, {"fcomp qword ptr [", "fnstsw ax\n", "test ah, 0b01000001\n", "jp ", "fldcw [esp]\n", "setl "},
     {"fcomip", "fcmov"}, kLevelOutput, {"-arch", "586"}},
    {"level686", kLevelSource, {"fcomip st, st(1)\nfstp st(0)\n", "fcmovb st(0), st(1)\n", "setl "},
     {"fnstsw", "fcompp"}, kLevelOutput, {"-arch", "686"}},
    // A boolean stored to a float is -1 or 0 at every processor level.
    {"boolFloat386", kBoolFloatSource, {"push eax\nneg dword ptr [esp]\nfild dword ptr [esp]\n"}, {}, "-1-1 0-1\n",
     {"-arch", "386"}},
    {"boolFloat686", kBoolFloatSource, {"push eax\nneg dword ptr [esp]\nfild dword ptr [esp]\n"}, {}, "-1-1 0-1\n",
     {"-arch", "686"}},
    // Integer division and remainder in registers, the quotient or
    // remainder left in eax for the next operation without a trip through
    // the frame: a signed dividend by a constant through the reciprocal,
    // an unsigned one by a constant in ecx, any other divisor in place.
    {"divide",
     "DIM AS LONG k = 1234, s, v = -7\nWHILE k > 0\n  s += k MOD 10\n  k \\= 10\nWEND\n"
     "DIM u AS ULONG = &HFFFFFFF0\nDIM c AS BYTE = -100\n"
     "PRINT s; u \\ 3; u MOD 7; c \\ 7; c MOD 7; s \\ v; s MOD v; (k - 7) \\ 2\n",
     {"mov ecx, dword ptr [esp+40]\nmov eax, 1717986919\nimul ecx\nsar edx, 2\nmov eax, ecx\nsar eax, 31\n"
      "sub edx, eax\nimul edx, edx, 10\nmov eax, ecx\nsub eax, edx\nadd dword ptr [esp+",
      "mov eax, -1840700269\nimul ebx\nadd edx, ebx\nsar edx, 2\n", "xor edx, edx\ndiv ecx\n",
      "cdq\nidiv dword ptr [esp+40]\n"},
     {},
     " 10 1431655760 2-14-2-1 3-3\n"},
    // A 64-bit product of register pairs: the dwords on the machine stack,
    // the cross products formed there, the result popped into the pair.
    {"multiply64",
     "DIM AS LONGINT a = 123456789012, b = -987654, f = 1\nDIM u AS ULONGINT = &HFFFFFFFFFFFFFFFFull\n"
     "FOR i AS LONG = 1 TO 20\n  f = f * i\nNEXT\nPRINT a * b; (a + 1) * (b - 1) + a * a; u * u; f\n",
     {"mul dword ptr [esp+8]\nxchg eax, [esp+0]\nimul eax, [esp+12]\nadd eax, edx\n"},
     {"imul edx, ecx\nimul ebx, eax\n"},
     "-121932591494857848 4446215554441666813 1 2432902008176640000\n"},
    // Shifts by a variable count through cl (a 64-bit value shifted on the
    // machine stack in edx:eax), EQV and IMP of integers and booleans, ABS
    // and SGN of computed values: all in registers.
    {"logic",
     "DIM AS LONG a = -1000, n = 3\nDIM AS ULONG u = &H80000000\nDIM AS LONGINT q = -123456789012, r = 987654321\n"
     "DIM AS BOOLEAN t = TRUE, f = FALSE\n"
     "PRINT a SHL n; a SHR n; u SHR n; q SHL n; q SHR (n + 30)\n"
     "PRINT a EQV n; a IMP n; q EQV r; q IMP r; t EQV f; t IMP f\n"
     "PRINT ABS(a * 3); SGN(a - n); ABS(q * 2); SGN(r - q)\n",
     {"mov ecx, dword ptr [esp+60]\nmov eax, dword ptr [esp+64]\nsar eax, cl\n",
      "shld edx, eax, cl\nshl eax, cl\ntest cl, 32\njz ", "shrd eax, edx, cl\nsar edx, cl\ntest cl, 32\n",
      "xor ecx, dword ptr [esp+60]\nnot ecx\n", "not ecx\nor ecx, dword ptr [esp+60]\n", "xor ebx, 1\n",
      "imul ecx, ecx, 3\nmov eax, ecx\nsar eax, 31\nxor ecx, eax\nsub ecx, eax\n",
      "cmp ecx, 0\nje .Lzx", "sub ebx, eax\nsbb ecx, eax\n", "cmp eax, 0\njne .Lzx"},
     {},
     "-8000-125 268435456-987654312096-15\n 996 999 122478359202 123461401267falsefalse\n"
     " 3000-1 246913578024 1\n"},
    {"levelAthlon", kLevelSource, {"fcomip st, st(1)\n", "fcmovbe st(0), st(1)\n"}, {"fnstsw"}, kLevelOutput,
     {"-arch", "athlon"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, X86Program, testing::ValuesIn(programs),
                         [](const testing::TestParamInfo<Program>& info) { return info.param.name; });

// -g: stabs that gdb reads in a 32-bit program: a breakpoint at a source
// line, the values of parameters, locals, a record field through a BYREF
// parameter and a shared variable, and the procedures in the backtrace.
TEST(X86Stabs, GdbReadsLinesAndVariables) {
  if (!haveRuntime32())
    ZQC_SKIP_WITHOUT("the 32-bit runtime");
  if (!toolRuns("gdb"))
    ZQC_SKIP_WITHOUT("gdb");
  std::string base = testTempPath("x86", "gdb");
  RemovedAtEnd files{base, {".bas", ".bi", ".asm", ".log", ".out", ""}};
  {
    // The include file's switches inside the main procedure follow a
    // static's bss record: the procedure must still be text.
    std::ofstream(base + ".bi") << "TYPE Pt\n  x AS INTEGER\n  y AS DOUBLE\nEND TYPE\n";
    std::string bi = base.substr(base.rfind('/') + 1) + ".bi";
    std::ofstream(base + ".bas") << "#INCLUDE \"" + bi + "\"\n"
                                    "DIM SHARED counter AS INTEGER\n"
                                    "FUNCTION addup(BYVAL a AS INTEGER, BYVAL b AS INTEGER) AS INTEGER\n"
                                    "  DIM total AS INTEGER\n"
                                    "  total = a + b\n"
                                    "  RETURN total\n"
                                    "END FUNCTION\n"
                                    "SUB show(BYREF p AS Pt)\n"
                                    "  STATIC k AS INTEGER = 7\n"
                                    "  counter = addup(p.x, k)\n"
                                    "END SUB\n"
                                    "DIM q AS Pt\n"
                                    "q.x = 35\n"
                                    "q.y = 1.5\n"
                                    "show q\n"
                                    "PRINT counter\n";
  }
  std::string zqc = std::string(ZQC_BINARY_DIR) + "/zqc";
  ASSERT_EQ(runTool({zqc, "-target", "linux-x86", "-gen", "gas", "-g", "-R", base + ".bas", "-x", base}, base + ".log"),
            0)
      << readFile(base + ".log");
  std::string text = readFile(base + ".asm");
  // The debug option that -g turns on indents every instruction.
  EXPECT_NE(text.find("\n\tpush ebp\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\t.stabs \"main\",42,0,1,main\n\t.stabd 68,0,1\n"), std::string::npos) << text;
  std::string file = base.substr(base.rfind('/') + 1) + ".bas";
  ASSERT_EQ(runTool({"gdb", "-batch", "-nx", "-ex", "set language c", "-ex", "break " + file + ":6", "-ex", "run", "-ex",
                     "info locals", "-ex", "print A", "-ex", "bt", "-ex", "break " + file + ":11", "-ex", "continue",
                     "-ex", "print K", "-ex", "print P->Y", "-ex", "print COUNTER", base},
                    base + ".out"),
            0);
  std::string out = readFile(base + ".out");
  for (const char* expected : {"ADDUP (A=35, B=7) at ", "TOTAL = ", "$1 = 35", "in SHOW (P=", "in main () at ",
                               "$2 = 7", "$3 = 1.5", "$4 = 42"})
    EXPECT_NE(out.find(expected), std::string::npos) << "missing: " << expected << "\n" << out;
  EXPECT_NE(out.find(file + ":6"), std::string::npos) << out;
}

}  // namespace
