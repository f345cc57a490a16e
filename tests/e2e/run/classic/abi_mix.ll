target datalayout = "e-m:x-p:32:32-p270:32:32-p271:32:32-p272:64:64-i64:64-f80:32-n8:16:32-a:0:32-S32"
target triple = "i686-pc-windows-gnu"
%ZQSTRING = type { i8*, i32, i32 }
%B3 = type { i8, i8, i8 }
%I2 = type { i32, i32 }
%F2 = type { float, float }
%DI = type { double, i64 }
%D2 = type { double, double }
%BIG = type { [5 x i64] }
%SF = type { i16, [2 x i8], float }
@"_CALLS.65" = internal global i32 zeroinitializer
%__ZQ_ARRAYDIMTB$ = type { i32, i32, i32 }
%ZQARRAY1 = type { double ( double, double, i32 )**, double ( double, double, i32 )**, i32, i32, i32, i32, [1 x %__ZQ_ARRAYDIMTB$] }
declare void @llvm.memset.p0i8.i32(i8*, i8, i32, i32, i1) nounwind
declare void @llvm.memmove.p0i8.p0i8.i32(i8*, i8*, i32, i32, i1) nounwind
declare double @llvm.nearbyint.f64(double) nounwind

declare x86_stdcallcc void @"_zq_PrintByte@12"( i32, i8, i32 ) nounwind
declare x86_stdcallcc void @"_zq_PrintUByte@12"( i32, i8, i32 ) nounwind
declare x86_stdcallcc void @"_zq_PrintShort@12"( i32, i16, i32 ) nounwind
declare x86_stdcallcc void @"_zq_PrintUShort@12"( i32, i16, i32 ) nounwind
declare x86_stdcallcc void @"_zq_PrintInt@12"( i32, i32, i32 ) nounwind
declare x86_stdcallcc void @"_zq_PrintUInt@12"( i32, i32, i32 ) nounwind
declare x86_stdcallcc void @"_zq_PrintLongint@16"( i32, i64, i32 ) nounwind
declare x86_stdcallcc void @"_zq_PrintSingle@12"( i32, float, i32 ) nounwind
declare x86_stdcallcc void @"_zq_PrintDouble@16"( i32, double, i32 ) nounwind
declare x86_stdcallcc void @"_zq_PrintString@12"( i32, %ZQSTRING*, i32 ) nounwind
declare x86_stdcallcc %ZQSTRING* @"_zq_StrAllocTempDescZ@4"( i8* ) nounwind
declare x86_stdcallcc %ZQSTRING* @"_zq_StrAllocTempDescZEx@8"( i8*, i32 ) nounwind
declare i32 @"_snprintf"( i8*, i32, i8*, ... ) nounwind
declare double @"_strtod"( i8*, i8** ) nounwind
declare i64 @"_llabs"( i64 ) nounwind

@"_Lt_004D" = private constant [19 x i8] c"%d|%.3f|%s|%lld|%c\00"
@"_Lt_004E" = private constant [4 x i8] c"txt\00"
@"_Lt_004F" = private constant [2 x i8] c" \00"
@"_Lt_0050" = private constant [14 x i8] c"  -12.5e2rest\00"
@"_Lt_0051" = private constant [7 x i8] c" rest=\00"
@llvm.global_ctors = appending global [1 x { i32, void ()*, i8* }] [{ i32, void ()*, i8* } { i32 65535, void ()* @"_zq_ctor__abi_mix", i8* null }]

define x86_stdcallcc double @"_MANY@120"( i8 %A.0$, double %B.1$, i16 %C.2$, float %D.3$, i64 %E.4$, double %F.5$, i32 %G.6$, float %H.7$, i32 %I.8$, double %J.9$, i8 %K.10$, double %L.11$, i32 %M.12$, double %N.13$, i64 %O.14$, float %P.15$, i16 %Q.16$, double %R.17$, i64 %S.18$, double %T.19$ ) nounwind
{
	%A.0 = alloca i8
	%B.1 = alloca double
	%C.2 = alloca i16
	%D.3 = alloca float
	%E.4 = alloca i64
	%F.5 = alloca double
	%G.6 = alloca i32
	%H.7 = alloca float
	%I.8 = alloca i32
	%J.9 = alloca double
	%K.10 = alloca i8
	%L.11 = alloca double
	%M.12 = alloca i32
	%N.13 = alloca double
	%O.14 = alloca i64
	%P.15 = alloca float
	%Q.16 = alloca i16
	%R.17 = alloca double
	%S.18 = alloca i64
	%T.19 = alloca double
	%zq$result.20 = alloca double

	; paramvar A
	store i8 %A.0$, i8* %A.0

	; paramvar B
	store double %B.1$, double* %B.1

	; paramvar C
	store i16 %C.2$, i16* %C.2

	; paramvar D
	store float %D.3$, float* %D.3

	; paramvar E
	store i64 %E.4$, i64* %E.4

	; paramvar F
	store double %F.5$, double* %F.5

	; paramvar G
	store i32 %G.6$, i32* %G.6

	; paramvar H
	store float %H.7$, float* %H.7

	; paramvar I
	store i32 %I.8$, i32* %I.8

	; paramvar J
	store double %J.9$, double* %J.9

	; paramvar K
	store i8 %K.10$, i8* %K.10

	; paramvar L
	store double %L.11$, double* %L.11

	; paramvar M
	store i32 %M.12$, i32* %M.12

	; paramvar N
	store double %N.13$, double* %N.13

	; paramvar O
	store i64 %O.14$, i64* %O.14

	; paramvar P
	store float %P.15$, float* %P.15

	; paramvar Q
	store i16 %Q.16$, i16* %Q.16

	; paramvar R
	store double %R.17$, double* %R.17

	; paramvar S
	store i64 %S.18$, i64* %S.18

	; paramvar T
	store double %T.19$, double* %T.19

	; localvar zq$result

	; addrof zq$result

	; memclear zq$result
	%vr1 = bitcast double* %zq$result.20 to i8*
	call void @llvm.memset.p0i8.i32( i8* %vr1, i8 0, i32 8, i32 1, i1 false )

	; label .L_0004
	br label %.L_0004
.L_0004:

	; call zq_PrintByte()
	; arg 0
	; arg A
	%vr4 = load i8, i8* %A.0
	; arg 0
	call x86_stdcallcc void @"_zq_PrintByte@12"( i32 0, i8 %vr4, i32 0 )

	; call zq_PrintDouble()
	; arg 0
	; arg B
	%vr8 = load double, double* %B.1
	; arg 0
	call x86_stdcallcc void @"_zq_PrintDouble@16"( i32 0, double %vr8, i32 0 )

	; call zq_PrintShort()
	; arg 0
	; arg C
	%vr12 = load i16, i16* %C.2
	; arg 0
	call x86_stdcallcc void @"_zq_PrintShort@12"( i32 0, i16 %vr12, i32 0 )

	; call zq_PrintSingle()
	; arg 0
	; arg D
	%vr16 = load float, float* %D.3
	; arg 0
	call x86_stdcallcc void @"_zq_PrintSingle@12"( i32 0, float %vr16, i32 0 )

	; call zq_PrintLongint()
	; arg 0
	; arg E
	%vr20 = load i64, i64* %E.4
	; arg 0
	call x86_stdcallcc void @"_zq_PrintLongint@16"( i32 0, i64 %vr20, i32 0 )

	; call zq_PrintDouble()
	; arg 0
	; arg F
	%vr24 = load double, double* %F.5
	; arg 0
	call x86_stdcallcc void @"_zq_PrintDouble@16"( i32 0, double %vr24, i32 0 )

	; call zq_PrintUInt()
	; arg 0
	; arg G
	%vr28 = load i32, i32* %G.6
	; arg 0
	call x86_stdcallcc void @"_zq_PrintUInt@12"( i32 0, i32 %vr28, i32 0 )

	; call zq_PrintSingle()
	; arg 0
	; arg H
	%vr32 = load float, float* %H.7
	; arg 0
	call x86_stdcallcc void @"_zq_PrintSingle@12"( i32 0, float %vr32, i32 0 )
	%vr36 = load i32, i32* %I.8

	; call zq_PrintInt()
	; arg 0
	; arg vr36
	; arg 0
	call x86_stdcallcc void @"_zq_PrintInt@12"( i32 0, i32 %vr36, i32 0 )

	; call zq_PrintDouble()
	; arg 0
	; arg J
	%vr40 = load double, double* %J.9
	; arg 1
	call x86_stdcallcc void @"_zq_PrintDouble@16"( i32 0, double %vr40, i32 1 )

	; call zq_PrintUByte()
	; arg 0
	; arg K
	%vr44 = load i8, i8* %K.10
	; arg 0
	call x86_stdcallcc void @"_zq_PrintUByte@12"( i32 0, i8 %vr44, i32 0 )

	; call zq_PrintDouble()
	; arg 0
	; arg L
	%vr48 = load double, double* %L.11
	; arg 0
	call x86_stdcallcc void @"_zq_PrintDouble@16"( i32 0, double %vr48, i32 0 )

	; call zq_PrintInt()
	; arg 0
	; arg M
	%vr52 = load i32, i32* %M.12
	; arg 0
	call x86_stdcallcc void @"_zq_PrintInt@12"( i32 0, i32 %vr52, i32 0 )

	; call zq_PrintDouble()
	; arg 0
	; arg N
	%vr56 = load double, double* %N.13
	; arg 0
	call x86_stdcallcc void @"_zq_PrintDouble@16"( i32 0, double %vr56, i32 0 )

	; call zq_PrintLongint()
	; arg 0
	; arg O
	%vr60 = load i64, i64* %O.14
	; arg 0
	call x86_stdcallcc void @"_zq_PrintLongint@16"( i32 0, i64 %vr60, i32 0 )

	; call zq_PrintSingle()
	; arg 0
	; arg P
	%vr64 = load float, float* %P.15
	; arg 0
	call x86_stdcallcc void @"_zq_PrintSingle@12"( i32 0, float %vr64, i32 0 )

	; call zq_PrintUShort()
	; arg 0
	; arg Q
	%vr68 = load i16, i16* %Q.16
	; arg 0
	call x86_stdcallcc void @"_zq_PrintUShort@12"( i32 0, i16 %vr68, i32 0 )

	; call zq_PrintDouble()
	; arg 0
	; arg R
	%vr72 = load double, double* %R.17
	; arg 0
	call x86_stdcallcc void @"_zq_PrintDouble@16"( i32 0, double %vr72, i32 0 )

	; call zq_PrintLongint()
	; arg 0
	; arg S
	%vr76 = load i64, i64* %S.18
	; arg 0
	call x86_stdcallcc void @"_zq_PrintLongint@16"( i32 0, i64 %vr76, i32 0 )

	; call zq_PrintDouble()
	; arg 0
	; arg T
	%vr80 = load double, double* %T.19
	; arg 1
	call x86_stdcallcc void @"_zq_PrintDouble@16"( i32 0, double %vr80, i32 1 )

	; conv A => vr83
	%vr84 = load i8, i8* %A.0
	%vr83 = sext i8 %vr84 to i32

	; conv vr83 => vr85
	%vr85 = sitofp i32 %vr83 to double

	; bop vr85 + B
	%vr87 = load double, double* %B.1
	%vr86 = fadd double %vr85, %vr87

	; conv C => vr88
	%vr89 = load i16, i16* %C.2
	%vr88 = sext i16 %vr89 to i32

	; conv vr88 => vr90
	%vr90 = sitofp i32 %vr88 to double

	; bop vr86 + vr90
	%vr91 = fadd double %vr86, %vr90

	; conv D => vr92
	%vr93 = load float, float* %D.3
	%vr92 = fpext float %vr93 to double

	; bop vr91 + vr92
	%vr94 = fadd double %vr91, %vr92

	; conv E => vr95
	%vr96 = load i64, i64* %E.4
	%vr95 = sitofp i64 %vr96 to double

	; bop vr94 + vr95
	%vr97 = fadd double %vr94, %vr95

	; bop vr97 + F
	%vr99 = load double, double* %F.5
	%vr98 = fadd double %vr97, %vr99
	%vr101 = load i32, i32* %G.6

	; conv vr101 => vr102
	%vr102 = uitofp i32 %vr101 to double

	; bop vr98 + vr102
	%vr103 = fadd double %vr98, %vr102

	; conv H => vr104
	%vr105 = load float, float* %H.7
	%vr104 = fpext float %vr105 to double

	; bop vr103 + vr104
	%vr106 = fadd double %vr103, %vr104

	; conv I => vr107
	%vr108 = load i32, i32* %I.8
	%vr107 = sitofp i32 %vr108 to double

	; bop vr106 + vr107
	%vr109 = fadd double %vr106, %vr107

	; bop vr109 + J
	%vr111 = load double, double* %J.9
	%vr110 = fadd double %vr109, %vr111

	; conv K => vr112
	%vr113 = load i8, i8* %K.10
	%vr112 = zext i8 %vr113 to i32

	; conv vr112 => vr114
	%vr114 = sitofp i32 %vr112 to double

	; bop vr110 + vr114
	%vr115 = fadd double %vr110, %vr114

	; bop vr115 + L
	%vr117 = load double, double* %L.11
	%vr116 = fadd double %vr115, %vr117
	%vr119 = load i32, i32* %M.12

	; conv vr119 => vr120
	%vr120 = sitofp i32 %vr119 to double

	; bop vr116 + vr120
	%vr121 = fadd double %vr116, %vr120

	; bop vr121 + N
	%vr123 = load double, double* %N.13
	%vr122 = fadd double %vr121, %vr123

	; conv O => vr124
	%vr125 = load i64, i64* %O.14
	%vr124 = sitofp i64 %vr125 to double

	; bop vr122 + vr124
	%vr126 = fadd double %vr122, %vr124

	; conv P => vr127
	%vr128 = load float, float* %P.15
	%vr127 = fpext float %vr128 to double

	; bop vr126 + vr127
	%vr129 = fadd double %vr126, %vr127

	; conv Q => vr130
	%vr131 = load i16, i16* %Q.16
	%vr130 = zext i16 %vr131 to i32

	; conv vr130 => vr132
	%vr132 = sitofp i32 %vr130 to double

	; bop vr129 + vr132
	%vr133 = fadd double %vr129, %vr132

	; bop vr133 + R
	%vr135 = load double, double* %R.17
	%vr134 = fadd double %vr133, %vr135

	; conv S => vr136
	%vr137 = load i64, i64* %S.18
	%vr136 = sitofp i64 %vr137 to double

	; bop vr134 + vr136
	%vr138 = fadd double %vr134, %vr136

	; bop vr138 + T
	%vr140 = load double, double* %T.19
	%vr139 = fadd double %vr138, %vr140

	; store zq$result := vr139
	store double %vr139, double* %zq$result.20

	; goto .L_0005
	br label %.L_0005
.L_0006:

	; label .L_0005
	br label %.L_0005
.L_0005:

	; loadres zq$result
	%vr142 = load double, double* %zq$result.20
	ret double %vr142
	unreachable
}

define x86_stdcallcc void @"_MKB3@4"( %B3* sret(%B3) %Lt_0009.21$, i32 %A.22$ ) nounwind
{
	%Lt_0009.21 = alloca %B3*
	%A.22 = alloca i32
	%R.23 = alloca %B3

	; paramvar Lt_0009
	store %B3* %Lt_0009.21$, %B3** %Lt_0009.21

	; paramvar A
	store i32 %A.22$, i32* %A.22

	; localvar R

	; label .L_0007
	br label %.L_0007
.L_0007:

	; conv A => vr0
	%vr1 = load i32, i32* %A.22
	%vr0 = trunc i32 %vr1 to i8

	; store R := vr0
	%vr2 = bitcast %B3* %R.23 to i8*
	store i8 %vr0, i8* %vr2

	; bop A + 1
	%vr4 = load i32, i32* %A.22
	%vr3 = add i32 %vr4, 1

	; conv vr3 => vr5
	%vr5 = trunc i32 %vr3 to i8

	; store R+1 := vr5
	%vr6 = ptrtoint %B3* %R.23 to i32
	%vr7 = add i32 %vr6, 1
	%vr8 = inttoptr i32 %vr7 to i8*
	store i8 %vr5, i8* %vr8

	; bop A + 2
	%vr10 = load i32, i32* %A.22
	%vr9 = add i32 %vr10, 2

	; conv vr9 => vr11
	%vr11 = trunc i32 %vr9 to i8

	; store R+2 := vr11
	%vr12 = ptrtoint %B3* %R.23 to i32
	%vr13 = add i32 %vr12, 2
	%vr14 = inttoptr i32 %vr13 to i8*
	store i8 %vr11, i8* %vr14

	; addrof R

	; memmove Lt_0009 <= R
	%vr16 = load %B3*, %B3** %Lt_0009.21
	%vr17 = bitcast %B3* %vr16 to i8*
	%vr18 = bitcast %B3* %R.23 to i8*
	call void @llvm.memmove.p0i8.p0i8.i32( i8* %vr17, i8* %vr18, i32 3, i32 1, i1 false )

	; goto .L_0008
	br label %.L_0008
.L_000A:

	; label .L_0008
	br label %.L_0008
.L_0008:

	; loadres Lt_0009
	%vr20 = load %B3*, %B3** %Lt_0009.21
	ret void
	unreachable
}

define x86_stdcallcc i64 @"_MKI2@4"( i32 %A.24$ ) nounwind
{
	%A.24 = alloca i32
	%zq$result.25 = alloca %I2

	; paramvar A
	store i32 %A.24$, i32* %A.24

	; localvar zq$result

	; addrof zq$result

	; memclear zq$result
	%vr1 = bitcast %I2* %zq$result.25 to i8*
	call void @llvm.memset.p0i8.i32( i8* %vr1, i8 0, i32 8, i32 1, i1 false )

	; label .L_000B
	br label %.L_000B
.L_000B:

	; store zq$result := A
	%vr3 = load i32, i32* %A.24
	%vr4 = bitcast %I2* %zq$result.25 to i32*
	store i32 %vr3, i32* %vr4
	%vr6 = load i32, i32* %A.24

	; uop NEG vr6
	%vr7 = sub i32 0, %vr6

	; store zq$result+4 := vr7
	%vr9 = ptrtoint %I2* %zq$result.25 to i32
	%vr10 = add i32 %vr9, 4
	%vr11 = inttoptr i32 %vr10 to i32*
	store i32 %vr7, i32* %vr11

	; goto .L_000C
	br label %.L_000C
.L_000E:

	; label .L_000C
	br label %.L_000C
.L_000C:

	; loadres zq$result
	%vr13 = bitcast %I2* %zq$result.25 to i64*
	%vr14 = load i64, i64* %vr13
	ret i64 %vr14
	unreachable
}

define x86_stdcallcc i64 @"_MKF2@4"( float %A.26$ ) nounwind
{
	%A.26 = alloca float
	%zq$result.27 = alloca %F2

	; paramvar A
	store float %A.26$, float* %A.26

	; localvar zq$result

	; addrof zq$result

	; memclear zq$result
	%vr1 = bitcast %F2* %zq$result.27 to i8*
	call void @llvm.memset.p0i8.i32( i8* %vr1, i8 0, i32 8, i32 1, i1 false )

	; label .L_000F
	br label %.L_000F
.L_000F:

	; store zq$result := A
	%vr3 = load float, float* %A.26
	%vr4 = bitcast %F2* %zq$result.27 to float*
	store float %vr3, float* %vr4

	; bop A * 2
	%vr6 = load float, float* %A.26
	%vr5 = fmul float %vr6, 0x4000000000000000

	; store zq$result+4 := vr5
	%vr7 = ptrtoint %F2* %zq$result.27 to i32
	%vr8 = add i32 %vr7, 4
	%vr9 = inttoptr i32 %vr8 to float*
	store float %vr5, float* %vr9

	; goto .L_0010
	br label %.L_0010
.L_0012:

	; label .L_0010
	br label %.L_0010
.L_0010:

	; loadres zq$result
	%vr11 = bitcast %F2* %zq$result.27 to i64*
	%vr12 = load i64, i64* %vr11
	ret i64 %vr12
	unreachable
}

define x86_stdcallcc void @"_MKDI@8"( %DI* sret(%DI) %Lt_0015.28$, double %A.29$ ) nounwind
{
	%Lt_0015.28 = alloca %DI*
	%A.29 = alloca double
	%LT_0017.30 = alloca %DI

	; paramvar Lt_0015
	store %DI* %Lt_0015.28$, %DI** %Lt_0015.28

	; paramvar A
	store double %A.29$, double* %A.29

	; localvar LT_0017

	; label .L_0013
	br label %.L_0013
.L_0013:

	; store LT_0017 := A
	%vr0 = load double, double* %A.29
	%vr1 = bitcast %DI* %LT_0017.30 to double*
	store double %vr0, double* %vr1

	; conv A => vr2
	%vr3 = load double, double* %A.29
	%vr4 = call double @llvm.nearbyint.f64(double %vr3)
	%vr2 = fptosi double %vr4 to i64

	; bop vr2 * 1000000000000
	%vr5 = mul i64 %vr2, 1000000000000

	; store LT_0017+8 := vr5
	%vr6 = ptrtoint %DI* %LT_0017.30 to i32
	%vr7 = add i32 %vr6, 8
	%vr8 = inttoptr i32 %vr7 to i64*
	store i64 %vr5, i64* %vr8

	; addrof LT_0017

	; memmove Lt_0015 <= LT_0017
	%vr10 = load %DI*, %DI** %Lt_0015.28
	%vr11 = bitcast %DI* %vr10 to i8*
	%vr12 = bitcast %DI* %LT_0017.30 to i8*
	call void @llvm.memmove.p0i8.p0i8.i32( i8* %vr11, i8* %vr12, i32 16, i32 1, i1 false )

	; goto .L_0014
	br label %.L_0014
.L_0018:

	; label .L_0014
	br label %.L_0014
.L_0014:

	; loadres Lt_0015
	%vr14 = load %DI*, %DI** %Lt_0015.28
	ret void
	unreachable
}

define x86_stdcallcc void @"_MKD2@8"( %D2* sret(%D2) %Lt_001B.31$, double %A.32$ ) nounwind
{
	%Lt_001B.31 = alloca %D2*
	%A.32 = alloca double
	%LT_001D.33 = alloca %D2

	; paramvar Lt_001B
	store %D2* %Lt_001B.31$, %D2** %Lt_001B.31

	; paramvar A
	store double %A.32$, double* %A.32

	; localvar LT_001D

	; label .L_0019
	br label %.L_0019
.L_0019:

	; store LT_001D := A
	%vr0 = load double, double* %A.32
	%vr1 = bitcast %D2* %LT_001D.33 to double*
	store double %vr0, double* %vr1

	; uop NEG A
	%vr3 = load double, double* %A.32
	%vr2 = fsub double 0x8000000000000000, %vr3

	; bop vr2 / 4
	%vr4 = fdiv double %vr2, 0x4010000000000000

	; store LT_001D+8 := vr4
	%vr5 = ptrtoint %D2* %LT_001D.33 to i32
	%vr6 = add i32 %vr5, 8
	%vr7 = inttoptr i32 %vr6 to double*
	store double %vr4, double* %vr7

	; addrof LT_001D

	; memmove Lt_001B <= LT_001D
	%vr9 = load %D2*, %D2** %Lt_001B.31
	%vr10 = bitcast %D2* %vr9 to i8*
	%vr11 = bitcast %D2* %LT_001D.33 to i8*
	call void @llvm.memmove.p0i8.p0i8.i32( i8* %vr10, i8* %vr11, i32 16, i32 1, i1 false )

	; goto .L_001A
	br label %.L_001A
.L_001E:

	; label .L_001A
	br label %.L_001A
.L_001A:

	; loadres Lt_001B
	%vr13 = load %D2*, %D2** %Lt_001B.31
	ret void
	unreachable
}

define x86_stdcallcc void @"_MKBIG@8"( %BIG* sret(%BIG) %Lt_0021.34$, i64 %A.35$ ) nounwind
{
	%Lt_0021.34 = alloca %BIG*
	%A.35 = alloca i64
	%R.36 = alloca %BIG
	%I.37 = alloca i32

	; paramvar Lt_0021
	store %BIG* %Lt_0021.34$, %BIG** %Lt_0021.34

	; paramvar A
	store i64 %A.35$, i64* %A.35

	; localvar R

	; label .L_001F
	br label %.L_001F
.L_001F:

	; addrof R

	; memclear R
	%vr1 = bitcast %BIG* %R.36 to i8*
	call void @llvm.memset.p0i8.i32( i8* %vr1, i8 0, i32 40, i32 1, i1 false )

	; localvar I

	; store I := 0
	store i32 0, i32* %I.37

	; label .L_0025
	br label %.L_0025
.L_0025:

	; bop I + 1
	%vr4 = load i32, i32* %I.37
	%vr3 = add i32 %vr4, 1

	; conv vr3 => vr5
	%vr5 = sext i32 %vr3 to i64

	; bop A * vr5
	%vr7 = load i64, i64* %A.35
	%vr6 = mul i64 %vr7, %vr5

	; addrof R

	; bop I SHL 3
	%vr10 = load i32, i32* %I.37
	%vr9 = shl i32 %vr10, 3
	%vr11 = inttoptr i32 %vr9 to %BIG*

	; bop R + vr11
	%vr13 = ptrtoint %BIG* %R.36 to i32
	%vr14 = ptrtoint %BIG* %vr11 to i32
	%vr15 = add i32 %vr13, %vr14
	%vr12 = inttoptr i32 %vr15 to %BIG*

	; store vr12 := vr6
	%vr16 = bitcast %BIG* %vr12 to i64*
	store i64 %vr6, i64* %vr16

	; label .L_0023
	br label %.L_0023
.L_0023:

	; bop I + 1
	%vr18 = load i32, i32* %I.37
	%vr17 = add i32 %vr18, 1

	; store I := vr17
	store i32 %vr17, i32* %I.37

	; label .L_0022
	br label %.L_0022
.L_0022:

	; branchbop I <= 4
	%vr20 = load i32, i32* %I.37
	%vr19 = icmp sle i32 %vr20, 4
	br i1 %vr19, label %.L_0025, label %.L_0026
.L_0026:

	; label .L_0024
	br label %.L_0024
.L_0024:

	; addrof R

	; memmove Lt_0021 <= R
	%vr22 = load %BIG*, %BIG** %Lt_0021.34
	%vr23 = bitcast %BIG* %vr22 to i8*
	%vr24 = bitcast %BIG* %R.36 to i8*
	call void @llvm.memmove.p0i8.p0i8.i32( i8* %vr23, i8* %vr24, i32 40, i32 1, i1 false )

	; goto .L_0020
	br label %.L_0020
.L_0027:

	; label .L_0020
	br label %.L_0020
.L_0020:

	; loadres Lt_0021
	%vr26 = load %BIG*, %BIG** %Lt_0021.34
	ret void
	unreachable
}

define x86_stdcallcc i64 @"_MKSF@8"( i16 %S.38$, float %F.39$ ) nounwind
{
	%S.38 = alloca i16
	%F.39 = alloca float
	%zq$result.40 = alloca %SF

	; paramvar S
	store i16 %S.38$, i16* %S.38

	; paramvar F
	store float %F.39$, float* %F.39

	; localvar zq$result

	; addrof zq$result

	; memclear zq$result
	%vr1 = bitcast %SF* %zq$result.40 to i8*
	call void @llvm.memset.p0i8.i32( i8* %vr1, i8 0, i32 8, i32 1, i1 false )

	; label .L_0028
	br label %.L_0028
.L_0028:

	; store zq$result := S
	%vr3 = load i16, i16* %S.38
	%vr4 = bitcast %SF* %zq$result.40 to i16*
	store i16 %vr3, i16* %vr4

	; addrof zq$result+2
	%vr6 = ptrtoint %SF* %zq$result.40 to i32
	%vr7 = add i32 %vr6, 2
	%vr8 = inttoptr i32 %vr7 to i8*

	; memclear vr8
	call void @llvm.memset.p0i8.i32( i8* %vr8, i8 0, i32 2, i32 1, i1 false )

	; store zq$result+4 := F
	%vr11 = load float, float* %F.39
	%vr12 = ptrtoint %SF* %zq$result.40 to i32
	%vr13 = add i32 %vr12, 4
	%vr14 = inttoptr i32 %vr13 to float*
	store float %vr11, float* %vr14

	; goto .L_0029
	br label %.L_0029
.L_002B:

	; label .L_0029
	br label %.L_0029
.L_0029:

	; loadres zq$result
	%vr16 = bitcast %SF* %zq$result.40 to i64*
	%vr17 = load i64, i64* %vr16
	ret i64 %vr17
	unreachable
}

define x86_stdcallcc double @"_SUMRECS@108"( %B3* byval(%B3) %P.41$, %I2* byval(%I2) %Q.42$, %F2* byval(%F2) %R.43$, %DI* byval(%DI) %S.44$, %D2* byval(%D2) %T.45$, %BIG* byval(%BIG) %U.46$, %SF* byval(%SF) %W.47$, double %Z.48$ ) nounwind
{
	%P.41 = alloca %B3
	%Q.42 = alloca %I2
	%R.43 = alloca %F2
	%S.44 = alloca %DI
	%T.45 = alloca %D2
	%U.46 = alloca %BIG
	%W.47 = alloca %SF
	%Z.48 = alloca double
	%zq$result.49 = alloca double

	; paramvar P
	%P.41$.v = load %B3, %B3* %P.41$
	store %B3 %P.41$.v, %B3* %P.41

	; paramvar Q
	%Q.42$.v = load %I2, %I2* %Q.42$
	store %I2 %Q.42$.v, %I2* %Q.42

	; paramvar R
	%R.43$.v = load %F2, %F2* %R.43$
	store %F2 %R.43$.v, %F2* %R.43

	; paramvar S
	%S.44$.v = load %DI, %DI* %S.44$
	store %DI %S.44$.v, %DI* %S.44

	; paramvar T
	%T.45$.v = load %D2, %D2* %T.45$
	store %D2 %T.45$.v, %D2* %T.45

	; paramvar U
	%U.46$.v = load %BIG, %BIG* %U.46$
	store %BIG %U.46$.v, %BIG* %U.46

	; paramvar W
	%W.47$.v = load %SF, %SF* %W.47$
	store %SF %W.47$.v, %SF* %W.47

	; paramvar Z
	store double %Z.48$, double* %Z.48

	; localvar zq$result

	; addrof zq$result

	; memclear zq$result
	%vr1 = bitcast double* %zq$result.49 to i8*
	call void @llvm.memset.p0i8.i32( i8* %vr1, i8 0, i32 8, i32 1, i1 false )

	; label .L_002C
	br label %.L_002C
.L_002C:

	; conv P => vr3
	%vr4 = bitcast %B3* %P.41 to i8*
	%vr5 = load i8, i8* %vr4
	%vr3 = zext i8 %vr5 to i32

	; conv P+1 => vr6
	%vr7 = ptrtoint %B3* %P.41 to i32
	%vr8 = add i32 %vr7, 1
	%vr9 = inttoptr i32 %vr8 to i8*
	%vr10 = load i8, i8* %vr9
	%vr6 = zext i8 %vr10 to i32

	; bop vr3 + vr6
	%vr11 = add i32 %vr3, %vr6

	; conv P+2 => vr12
	%vr13 = ptrtoint %B3* %P.41 to i32
	%vr14 = add i32 %vr13, 2
	%vr15 = inttoptr i32 %vr14 to i8*
	%vr16 = load i8, i8* %vr15
	%vr12 = zext i8 %vr16 to i32

	; bop vr11 + vr12
	%vr17 = add i32 %vr11, %vr12
	%vr19 = bitcast %I2* %Q.42 to i32*
	%vr20 = load i32, i32* %vr19

	; bop vr17 + vr20
	%vr21 = add i32 %vr17, %vr20
	%vr23 = ptrtoint %I2* %Q.42 to i32
	%vr24 = add i32 %vr23, 4
	%vr25 = inttoptr i32 %vr24 to i32*
	%vr26 = load i32, i32* %vr25

	; bop vr21 + vr26
	%vr27 = add i32 %vr21, %vr26

	; conv vr27 => vr28
	%vr28 = sitofp i32 %vr27 to float

	; bop vr28 + R
	%vr30 = bitcast %F2* %R.43 to float*
	%vr31 = load float, float* %vr30
	%vr29 = fadd float %vr28, %vr31

	; bop vr29 + R+4
	%vr33 = ptrtoint %F2* %R.43 to i32
	%vr34 = add i32 %vr33, 4
	%vr35 = inttoptr i32 %vr34 to float*
	%vr36 = load float, float* %vr35
	%vr32 = fadd float %vr29, %vr36

	; conv vr32 => vr37
	%vr37 = fpext float %vr32 to double

	; bop vr37 + S
	%vr39 = bitcast %DI* %S.44 to double*
	%vr40 = load double, double* %vr39
	%vr38 = fadd double %vr37, %vr40

	; conv S+8 => vr41
	%vr42 = ptrtoint %DI* %S.44 to i32
	%vr43 = add i32 %vr42, 8
	%vr44 = inttoptr i32 %vr43 to i64*
	%vr45 = load i64, i64* %vr44
	%vr41 = sitofp i64 %vr45 to double

	; bop vr41 / 1000000000000
	%vr46 = fdiv double %vr41, 0x426D1A94A2000000

	; bop vr38 + vr46
	%vr47 = fadd double %vr38, %vr46

	; bop vr47 + T
	%vr49 = bitcast %D2* %T.45 to double*
	%vr50 = load double, double* %vr49
	%vr48 = fadd double %vr47, %vr50

	; bop vr48 + T+8
	%vr52 = ptrtoint %D2* %T.45 to i32
	%vr53 = add i32 %vr52, 8
	%vr54 = inttoptr i32 %vr53 to double*
	%vr55 = load double, double* %vr54
	%vr51 = fadd double %vr48, %vr55

	; conv U => vr56
	%vr57 = bitcast %BIG* %U.46 to i64*
	%vr58 = load i64, i64* %vr57
	%vr56 = sitofp i64 %vr58 to double

	; bop vr51 + vr56
	%vr59 = fadd double %vr51, %vr56

	; conv U+32 => vr60
	%vr61 = ptrtoint %BIG* %U.46 to i32
	%vr62 = add i32 %vr61, 32
	%vr63 = inttoptr i32 %vr62 to i64*
	%vr64 = load i64, i64* %vr63
	%vr60 = sitofp i64 %vr64 to double

	; bop vr59 + vr60
	%vr65 = fadd double %vr59, %vr60

	; conv W => vr66
	%vr67 = bitcast %SF* %W.47 to i16*
	%vr68 = load i16, i16* %vr67
	%vr66 = sext i16 %vr68 to i32

	; conv vr66 => vr69
	%vr69 = sitofp i32 %vr66 to double

	; bop vr65 + vr69
	%vr70 = fadd double %vr65, %vr69

	; conv W+4 => vr71
	%vr72 = ptrtoint %SF* %W.47 to i32
	%vr73 = add i32 %vr72, 4
	%vr74 = inttoptr i32 %vr73 to float*
	%vr75 = load float, float* %vr74
	%vr71 = fpext float %vr75 to double

	; bop vr70 + vr71
	%vr76 = fadd double %vr70, %vr71

	; bop vr76 + Z
	%vr78 = load double, double* %Z.48
	%vr77 = fadd double %vr76, %vr78

	; store zq$result := vr77
	store double %vr77, double* %zq$result.49

	; goto .L_002D
	br label %.L_002D
.L_002E:

	; label .L_002D
	br label %.L_002D
.L_002D:

	; loadres zq$result
	%vr80 = load double, double* %zq$result.49
	ret double %vr80
	unreachable
}

define x86_stdcallcc double @"_OPADD@20"( double %A.50$, double %B.51$, i32 %K.52$ ) nounwind
{
	%A.50 = alloca double
	%B.51 = alloca double
	%K.52 = alloca i32
	%zq$result.53 = alloca double

	; paramvar A
	store double %A.50$, double* %A.50

	; paramvar B
	store double %B.51$, double* %B.51

	; paramvar K
	store i32 %K.52$, i32* %K.52

	; localvar zq$result

	; addrof zq$result

	; memclear zq$result
	%vr1 = bitcast double* %zq$result.53 to i8*
	call void @llvm.memset.p0i8.i32( i8* %vr1, i8 0, i32 8, i32 1, i1 false )

	; label .L_0030
	br label %.L_0030
.L_0030:

	; bop A + B
	%vr4 = load double, double* %A.50
	%vr5 = load double, double* %B.51
	%vr3 = fadd double %vr4, %vr5
	%vr7 = load i32, i32* %K.52

	; conv vr7 => vr8
	%vr8 = sitofp i32 %vr7 to double

	; bop vr3 * vr8
	%vr9 = fmul double %vr3, %vr8

	; store zq$result := vr9
	store double %vr9, double* %zq$result.53

	; goto .L_0031
	br label %.L_0031
.L_0032:

	; label .L_0031
	br label %.L_0031
.L_0031:

	; loadres zq$result
	%vr11 = load double, double* %zq$result.53
	ret double %vr11
	unreachable
}

define x86_stdcallcc double @"_OPMIX@20"( double %A.54$, double %B.55$, i32 %K.56$ ) nounwind
{
	%A.54 = alloca double
	%B.55 = alloca double
	%K.56 = alloca i32
	%zq$result.57 = alloca double

	; paramvar A
	store double %A.54$, double* %A.54

	; paramvar B
	store double %B.55$, double* %B.55

	; paramvar K
	store i32 %K.56$, i32* %K.56

	; localvar zq$result

	; addrof zq$result

	; memclear zq$result
	%vr1 = bitcast double* %zq$result.57 to i8*
	call void @llvm.memset.p0i8.i32( i8* %vr1, i8 0, i32 8, i32 1, i1 false )

	; label .L_0033
	br label %.L_0033
.L_0033:
	%vr4 = load i32, i32* %K.56

	; conv vr4 => vr5
	%vr5 = sitofp i32 %vr4 to double

	; bop A * vr5
	%vr7 = load double, double* %A.54
	%vr6 = fmul double %vr7, %vr5

	; bop vr6 - B
	%vr9 = load double, double* %B.55
	%vr8 = fsub double %vr6, %vr9

	; store zq$result := vr8
	store double %vr8, double* %zq$result.57

	; goto .L_0034
	br label %.L_0034
.L_0035:

	; label .L_0034
	br label %.L_0034
.L_0034:

	; loadres zq$result
	%vr11 = load double, double* %zq$result.57
	ret double %vr11
	unreachable
}

define x86_stdcallcc double @"_APPLY@24"( double ( double, double, i32 )* %F.58$, double %A.59$, double %B.60$, i32 %K.61$ ) nounwind
{
	%F.58 = alloca double ( double, double, i32 )*
	%A.59 = alloca double
	%B.60 = alloca double
	%K.61 = alloca i32
	%zq$result.62 = alloca double

	; paramvar F
	store double ( double, double, i32 )* %F.58$, double ( double, double, i32 )** %F.58

	; paramvar A
	store double %A.59$, double* %A.59

	; paramvar B
	store double %B.60$, double* %B.60

	; paramvar K
	store i32 %K.61$, i32* %K.61

	; localvar zq$result

	; addrof zq$result

	; memclear zq$result
	%vr1 = bitcast double* %zq$result.62 to i8*
	call void @llvm.memset.p0i8.i32( i8* %vr1, i8 0, i32 8, i32 1, i1 false )

	; label .L_0036
	br label %.L_0036
.L_0036:

	; callptr F
	%vr4 = load double ( double, double, i32 )*, double ( double, double, i32 )** %F.58
	; arg A
	%vr5 = load double, double* %A.59
	; arg B
	%vr6 = load double, double* %B.60
	; arg K
	%vr7 = load i32, i32* %K.61
	%vr3 = call x86_stdcallcc double %vr4( double %vr5, double %vr6, i32 %vr7 )
	%vr9 = load i32, i32* %K.61

	; bop vr9 + 1
	%vr10 = add i32 %vr9, 1

	; callptr F
	%vr13 = load double ( double, double, i32 )*, double ( double, double, i32 )** %F.58
	; arg B
	%vr14 = load double, double* %B.60
	; arg A
	%vr15 = load double, double* %A.59
	; arg vr10
	%vr12 = call x86_stdcallcc double %vr13( double %vr14, double %vr15, i32 %vr10 )

	; bop vr3 + vr12
	%vr16 = fadd double %vr3, %vr12

	; store zq$result := vr16
	store double %vr16, double* %zq$result.62

	; goto .L_0037
	br label %.L_0037
.L_0038:

	; label .L_0037
	br label %.L_0037
.L_0037:

	; loadres zq$result
	%vr18 = load double, double* %zq$result.62
	ret double %vr18
	unreachable
}

define x86_stdcallcc i32 @"_IDX@4"( i32 %I.63$ ) nounwind
{
	%I.63 = alloca i32
	%zq$result.64 = alloca i32

	; paramvar I
	store i32 %I.63$, i32* %I.63

	; localvar zq$result

	; addrof zq$result

	; memclear zq$result
	%vr1 = bitcast i32* %zq$result.64 to i8*
	call void @llvm.memset.p0i8.i32( i8* %vr1, i8 0, i32 4, i32 1, i1 false )

	; label .L_0039
	br label %.L_0039
.L_0039:

	; bop CALLS + 1
	%vr4 = load i32, i32* @"_CALLS.65"
	%vr3 = add i32 %vr4, 1

	; store CALLS := vr3
	store i32 %vr3, i32* @"_CALLS.65"

	; store zq$result := I
	%vr5 = load i32, i32* %I.63
	store i32 %vr5, i32* %zq$result.64

	; goto .L_003A
	br label %.L_003A
.L_003B:

	; label .L_003A
	br label %.L_003A
.L_003A:

	; loadres zq$result
	%vr7 = load i32, i32* %zq$result.64
	ret i32 %vr7
	unreachable
}

define private void @"_zq_ctor__abi_mix"(  ) nounwind
{
	%B3.66 = alloca %B3
	%LT_003C.67 = alloca %B3
	%I2.68 = alloca %I2
	%F2.69 = alloca %F2
	%DI.70 = alloca %DI
	%LT_003D.71 = alloca %DI
	%D2.72 = alloca %D2
	%LT_003E.73 = alloca %D2
	%BG.74 = alloca %BIG
	%LT_003F.75 = alloca %BIG
	%SF.76 = alloca %SF
	%LT_0040.77 = alloca %B3
	%LT_0041.78 = alloca %DI
	%LT_0042.79 = alloca %D2
	%LT_0043.80 = alloca %BIG
	%LT_0044.81 = alloca %D2
	%LT_0045.82 = alloca %F2
	%LT_0046.83 = alloca %I2
	%LT_0047.84 = alloca %DI
	%OPS.85 = alloca [2 x double ( double, double, i32 )*]
	%Lt_0048.86 = alloca %ZQARRAY1
	%I.87 = alloca i32
	%BUF.88 = alloca [80 x i8]
	%CNT.89 = alloca i32
	%ENDP.90 = alloca i8*
	%LT_0052.91 = alloca %B3
	%LT_0053.92 = alloca %DI
	%LT_0054.93 = alloca %D2
	%LT_0055.94 = alloca %BIG
	%slot1 = alloca %B3, align 8
	%slot2 = alloca %I2, align 8
	%slot3 = alloca %F2, align 8
	%slot4 = alloca %DI, align 8
	%slot5 = alloca %D2, align 8
	%slot6 = alloca %BIG, align 8
	%slot7 = alloca %SF, align 8
	%slot8 = alloca %B3, align 8
	%slot9 = alloca %I2, align 8
	%slot10 = alloca %F2, align 8
	%slot11 = alloca %DI, align 8
	%slot12 = alloca %D2, align 8
	%slot13 = alloca %BIG, align 8
	%slot14 = alloca %SF, align 8
	%slot15 = alloca %B3, align 8
	%slot16 = alloca %I2, align 8
	%slot17 = alloca %F2, align 8
	%slot18 = alloca %DI, align 8
	%slot19 = alloca %D2, align 8
	%slot20 = alloca %BIG, align 8
	%slot21 = alloca %SF, align 8

	; localvar B3

	; localvar LT_003C

	; localvar I2

	; localvar F2

	; localvar DI

	; localvar LT_003D

	; localvar D2

	; localvar LT_003E

	; localvar BG

	; localvar LT_003F

	; localvar SF

	; localvar LT_0040

	; localvar LT_0041

	; localvar LT_0042

	; localvar LT_0043

	; localvar LT_0044

	; localvar LT_0045

	; localvar LT_0046

	; localvar LT_0047

	; localvar OPS

	; localvar Lt_0048

	; localvar I

	; localvar BUF

	; localvar CNT

	; localvar ENDP

	; localvar LT_0052

	; localvar LT_0053

	; localvar LT_0054

	; localvar LT_0055

	; label .L_0002
	br label %.L_0002
.L_0002:

	; call MANY()
	; arg -5
	; arg 1.5
	; arg -300
	; arg 2.25
	; arg 123456789012
	; arg -0.125
	; arg 4000000000
	; arg 0.5
	; arg -77
	; arg 10000000000
	; arg 250
	; arg -2.5
	; arg -2000000000
	; arg 3.75
	; arg -9
	; arg 1.5
	; arg 65535
	; arg 0.001
	; arg 42
	; arg -0.001
	%vr0 = call x86_stdcallcc double @"_MANY@120"( i8 trunc (i32 -5 to i8), double 0x3FF8000000000000, i16 trunc (i32 -300 to i16), float 0x4002000000000000, i64 123456789012, double 0xBFC0000000000000, i32 4000000000, float 0x3FE0000000000000, i32 -77, double 0x4202A05F20000000, i8 trunc (i32 250 to i8), double 0xC004000000000000, i32 -2000000000, double 0x400E000000000000, i64 -9, float 0x3FF8000000000000, i16 trunc (i32 65535 to i16), double 0x3F50624DD2F1A9FC, i64 42, double 0xBF50624DD2F1A9FC )

	; call zq_PrintDouble()
	; arg 0
	; arg vr0
	; arg 1
	call x86_stdcallcc void @"_zq_PrintDouble@16"( i32 0, double %vr0, i32 1 )

	; addrof B3

	; addrof LT_003C

	; memclear LT_003C
	%vr6 = bitcast %B3* %LT_003C.67 to i8*
	call void @llvm.memset.p0i8.i32( i8* %vr6, i8 0, i32 3, i32 1, i1 false )

	; addrof LT_003C

	; call MKB3()
	; arg LT_003C
	; arg 7
	call x86_stdcallcc void @"_MKB3@4"( %B3* sret(%B3) %LT_003C.67, i32 7 )
	%vr9 = bitcast %B3* %LT_003C.67 to %B3*

	; addrof LT_003C

	; memmove B3 <= LT_003C
	%vr11 = bitcast %B3* %B3.66 to i8*
	%vr12 = bitcast %B3* %LT_003C.67 to i8*
	call void @llvm.memmove.p0i8.p0i8.i32( i8* %vr11, i8* %vr12, i32 3, i32 1, i1 false )

	; call MKI2()
	; arg 123456
	%vr13 = call x86_stdcallcc i64 @"_MKI2@4"( i32 123456 )

	; store I2 := vr13
	%vr14 = bitcast %I2* %I2.68 to i64*
	store i64 %vr13, i64* %vr14

	; call MKF2()
	; arg 1.25
	%vr15 = call x86_stdcallcc i64 @"_MKF2@4"( float 0x3FF4000000000000 )

	; store F2 := vr15
	%vr16 = bitcast %F2* %F2.69 to i64*
	store i64 %vr15, i64* %vr16

	; addrof DI

	; addrof LT_003D

	; memclear LT_003D
	%vr19 = bitcast %DI* %LT_003D.71 to i8*
	call void @llvm.memset.p0i8.i32( i8* %vr19, i8 0, i32 16, i32 1, i1 false )

	; addrof LT_003D

	; call MKDI()
	; arg LT_003D
	; arg 3.5
	call x86_stdcallcc void @"_MKDI@8"( %DI* sret(%DI) %LT_003D.71, double 0x400C000000000000 )
	%vr22 = bitcast %DI* %LT_003D.71 to %DI*

	; addrof LT_003D

	; memmove DI <= LT_003D
	%vr24 = bitcast %DI* %DI.70 to i8*
	%vr25 = bitcast %DI* %LT_003D.71 to i8*
	call void @llvm.memmove.p0i8.p0i8.i32( i8* %vr24, i8* %vr25, i32 16, i32 1, i1 false )

	; addrof D2

	; addrof LT_003E

	; memclear LT_003E
	%vr28 = bitcast %D2* %LT_003E.73 to i8*
	call void @llvm.memset.p0i8.i32( i8* %vr28, i8 0, i32 16, i32 1, i1 false )

	; addrof LT_003E

	; call MKD2()
	; arg LT_003E
	; arg -8
	call x86_stdcallcc void @"_MKD2@8"( %D2* sret(%D2) %LT_003E.73, double 0xC020000000000000 )
	%vr31 = bitcast %D2* %LT_003E.73 to %D2*

	; addrof LT_003E

	; memmove D2 <= LT_003E
	%vr33 = bitcast %D2* %D2.72 to i8*
	%vr34 = bitcast %D2* %LT_003E.73 to i8*
	call void @llvm.memmove.p0i8.p0i8.i32( i8* %vr33, i8* %vr34, i32 16, i32 1, i1 false )

	; addrof BG

	; addrof LT_003F

	; memclear LT_003F
	%vr37 = bitcast %BIG* %LT_003F.75 to i8*
	call void @llvm.memset.p0i8.i32( i8* %vr37, i8 0, i32 40, i32 1, i1 false )

	; addrof LT_003F

	; call MKBIG()
	; arg LT_003F
	; arg 11
	call x86_stdcallcc void @"_MKBIG@8"( %BIG* sret(%BIG) %LT_003F.75, i64 11 )
	%vr40 = bitcast %BIG* %LT_003F.75 to %BIG*

	; addrof LT_003F

	; memmove BG <= LT_003F
	%vr42 = bitcast %BIG* %BG.74 to i8*
	%vr43 = bitcast %BIG* %LT_003F.75 to i8*
	call void @llvm.memmove.p0i8.p0i8.i32( i8* %vr42, i8* %vr43, i32 40, i32 1, i1 false )

	; call MKSF()
	; arg -3
	; arg 0.75
	%vr44 = call x86_stdcallcc i64 @"_MKSF@8"( i16 trunc (i32 -3 to i16), float 0x3FE8000000000000 )

	; store SF := vr44
	%vr45 = bitcast %SF* %SF.76 to i64*
	store i64 %vr44, i64* %vr45

	; call zq_PrintUByte()
	; arg 0
	; arg B3
	%vr47 = bitcast %B3* %B3.66 to i8*
	%vr48 = load i8, i8* %vr47
	; arg 0
	call x86_stdcallcc void @"_zq_PrintUByte@12"( i32 0, i8 %vr48, i32 0 )

	; call zq_PrintUByte()
	; arg 0
	; arg B3+1
	%vr52 = ptrtoint %B3* %B3.66 to i32
	%vr53 = add i32 %vr52, 1
	%vr54 = inttoptr i32 %vr53 to i8*
	%vr55 = load i8, i8* %vr54
	; arg 0
	call x86_stdcallcc void @"_zq_PrintUByte@12"( i32 0, i8 %vr55, i32 0 )

	; call zq_PrintUByte()
	; arg 0
	; arg B3+2
	%vr59 = ptrtoint %B3* %B3.66 to i32
	%vr60 = add i32 %vr59, 2
	%vr61 = inttoptr i32 %vr60 to i8*
	%vr62 = load i8, i8* %vr61
	; arg 0
	call x86_stdcallcc void @"_zq_PrintUByte@12"( i32 0, i8 %vr62, i32 0 )

	; call zq_PrintInt()
	; arg 0
	; arg I2
	%vr66 = bitcast %I2* %I2.68 to i32*
	%vr67 = load i32, i32* %vr66
	; arg 0
	call x86_stdcallcc void @"_zq_PrintInt@12"( i32 0, i32 %vr67, i32 0 )

	; call zq_PrintInt()
	; arg 0
	; arg I2+4
	%vr71 = ptrtoint %I2* %I2.68 to i32
	%vr72 = add i32 %vr71, 4
	%vr73 = inttoptr i32 %vr72 to i32*
	%vr74 = load i32, i32* %vr73
	; arg 0
	call x86_stdcallcc void @"_zq_PrintInt@12"( i32 0, i32 %vr74, i32 0 )

	; call zq_PrintSingle()
	; arg 0
	; arg F2
	%vr78 = bitcast %F2* %F2.69 to float*
	%vr79 = load float, float* %vr78
	; arg 0
	call x86_stdcallcc void @"_zq_PrintSingle@12"( i32 0, float %vr79, i32 0 )

	; call zq_PrintSingle()
	; arg 0
	; arg F2+4
	%vr83 = ptrtoint %F2* %F2.69 to i32
	%vr84 = add i32 %vr83, 4
	%vr85 = inttoptr i32 %vr84 to float*
	%vr86 = load float, float* %vr85
	; arg 0
	call x86_stdcallcc void @"_zq_PrintSingle@12"( i32 0, float %vr86, i32 0 )

	; call zq_PrintDouble()
	; arg 0
	; arg DI
	%vr90 = bitcast %DI* %DI.70 to double*
	%vr91 = load double, double* %vr90
	; arg 0
	call x86_stdcallcc void @"_zq_PrintDouble@16"( i32 0, double %vr91, i32 0 )

	; call zq_PrintLongint()
	; arg 0
	; arg DI+8
	%vr95 = ptrtoint %DI* %DI.70 to i32
	%vr96 = add i32 %vr95, 8
	%vr97 = inttoptr i32 %vr96 to i64*
	%vr98 = load i64, i64* %vr97
	; arg 0
	call x86_stdcallcc void @"_zq_PrintLongint@16"( i32 0, i64 %vr98, i32 0 )

	; call zq_PrintDouble()
	; arg 0
	; arg D2
	%vr102 = bitcast %D2* %D2.72 to double*
	%vr103 = load double, double* %vr102
	; arg 0
	call x86_stdcallcc void @"_zq_PrintDouble@16"( i32 0, double %vr103, i32 0 )

	; call zq_PrintDouble()
	; arg 0
	; arg D2+8
	%vr107 = ptrtoint %D2* %D2.72 to i32
	%vr108 = add i32 %vr107, 8
	%vr109 = inttoptr i32 %vr108 to double*
	%vr110 = load double, double* %vr109
	; arg 0
	call x86_stdcallcc void @"_zq_PrintDouble@16"( i32 0, double %vr110, i32 0 )

	; call zq_PrintLongint()
	; arg 0
	; arg BG
	%vr114 = bitcast %BIG* %BG.74 to i64*
	%vr115 = load i64, i64* %vr114
	; arg 0
	call x86_stdcallcc void @"_zq_PrintLongint@16"( i32 0, i64 %vr115, i32 0 )

	; call zq_PrintLongint()
	; arg 0
	; arg BG+32
	%vr119 = ptrtoint %BIG* %BG.74 to i32
	%vr120 = add i32 %vr119, 32
	%vr121 = inttoptr i32 %vr120 to i64*
	%vr122 = load i64, i64* %vr121
	; arg 0
	call x86_stdcallcc void @"_zq_PrintLongint@16"( i32 0, i64 %vr122, i32 0 )

	; call zq_PrintShort()
	; arg 0
	; arg SF
	%vr126 = bitcast %SF* %SF.76 to i16*
	%vr127 = load i16, i16* %vr126
	; arg 0
	call x86_stdcallcc void @"_zq_PrintShort@12"( i32 0, i16 %vr127, i32 0 )

	; call zq_PrintSingle()
	; arg 0
	; arg SF+4
	%vr131 = ptrtoint %SF* %SF.76 to i32
	%vr132 = add i32 %vr131, 4
	%vr133 = inttoptr i32 %vr132 to float*
	%vr134 = load float, float* %vr133
	; arg 1
	call x86_stdcallcc void @"_zq_PrintSingle@12"( i32 0, float %vr134, i32 1 )

	; call SUMRECS()
	; arg B3
	%vr138 = load %B3, %B3* %B3.66
	store %B3 %vr138, %B3* %slot1
	; arg I2
	%vr139 = load %I2, %I2* %I2.68
	store %I2 %vr139, %I2* %slot2
	; arg F2
	%vr140 = load %F2, %F2* %F2.69
	store %F2 %vr140, %F2* %slot3
	; arg DI
	%vr141 = load %DI, %DI* %DI.70
	store %DI %vr141, %DI* %slot4
	; arg D2
	%vr142 = load %D2, %D2* %D2.72
	store %D2 %vr142, %D2* %slot5
	; arg BG
	%vr143 = load %BIG, %BIG* %BG.74
	store %BIG %vr143, %BIG* %slot6
	; arg SF
	%vr144 = load %SF, %SF* %SF.76
	store %SF %vr144, %SF* %slot7
	; arg 0.5
	%vr137 = call x86_stdcallcc double @"_SUMRECS@108"( %B3* byval(%B3) %slot1, %I2* byval(%I2) %slot2, %F2* byval(%F2) %slot3, %DI* byval(%DI) %slot4, %D2* byval(%D2) %slot5, %BIG* byval(%BIG) %slot6, %SF* byval(%SF) %slot7, double 0x3FE0000000000000 )

	; call zq_PrintDouble()
	; arg 0
	; arg vr137
	; arg 1
	call x86_stdcallcc void @"_zq_PrintDouble@16"( i32 0, double %vr137, i32 1 )

	; call MKSF()
	; arg 7
	; arg 8
	%vr148 = call x86_stdcallcc i64 @"_MKSF@8"( i16 trunc (i32 7 to i16), float 0x4020000000000000 )

	; addrof LT_0043

	; memclear LT_0043
	%vr150 = bitcast %BIG* %LT_0043.80 to i8*
	call void @llvm.memset.p0i8.i32( i8* %vr150, i8 0, i32 40, i32 1, i1 false )

	; addrof LT_0043

	; call MKBIG()
	; arg LT_0043
	; arg 6
	call x86_stdcallcc void @"_MKBIG@8"( %BIG* sret(%BIG) %LT_0043.80, i64 6 )
	%vr153 = bitcast %BIG* %LT_0043.80 to %BIG*

	; addrof LT_0042

	; memclear LT_0042
	%vr155 = bitcast %D2* %LT_0042.79 to i8*
	call void @llvm.memset.p0i8.i32( i8* %vr155, i8 0, i32 16, i32 1, i1 false )

	; addrof LT_0042

	; call MKD2()
	; arg LT_0042
	; arg 5
	call x86_stdcallcc void @"_MKD2@8"( %D2* sret(%D2) %LT_0042.79, double 0x4014000000000000 )
	%vr158 = bitcast %D2* %LT_0042.79 to %D2*

	; addrof LT_0041

	; memclear LT_0041
	%vr160 = bitcast %DI* %LT_0041.78 to i8*
	call void @llvm.memset.p0i8.i32( i8* %vr160, i8 0, i32 16, i32 1, i1 false )

	; addrof LT_0041

	; call MKDI()
	; arg LT_0041
	; arg 4
	call x86_stdcallcc void @"_MKDI@8"( %DI* sret(%DI) %LT_0041.78, double 0x4010000000000000 )
	%vr163 = bitcast %DI* %LT_0041.78 to %DI*

	; call MKF2()
	; arg 3
	%vr164 = call x86_stdcallcc i64 @"_MKF2@4"( float 0x4008000000000000 )

	; call MKI2()
	; arg 2
	%vr165 = call x86_stdcallcc i64 @"_MKI2@4"( i32 2 )

	; addrof LT_0040

	; memclear LT_0040
	%vr167 = bitcast %B3* %LT_0040.77 to i8*
	call void @llvm.memset.p0i8.i32( i8* %vr167, i8 0, i32 3, i32 1, i1 false )

	; addrof LT_0040

	; call MKB3()
	; arg LT_0040
	; arg 1
	call x86_stdcallcc void @"_MKB3@4"( %B3* sret(%B3) %LT_0040.77, i32 1 )
	%vr170 = bitcast %B3* %LT_0040.77 to %B3*

	; call SUMRECS()
	; arg LT_0040
	%vr172 = load %B3, %B3* %LT_0040.77
	store %B3 %vr172, %B3* %slot8
	; arg vr165
	%vr173 = trunc i64 %vr165 to %I2
	store %I2 %vr173, %I2* %slot9
	; arg vr164
	%vr174 = trunc i64 %vr164 to %F2
	store %F2 %vr174, %F2* %slot10
	; arg LT_0041
	%vr175 = load %DI, %DI* %LT_0041.78
	store %DI %vr175, %DI* %slot11
	; arg LT_0042
	%vr176 = load %D2, %D2* %LT_0042.79
	store %D2 %vr176, %D2* %slot12
	; arg LT_0043
	%vr177 = load %BIG, %BIG* %LT_0043.80
	store %BIG %vr177, %BIG* %slot13
	; arg vr148
	%vr178 = trunc i64 %vr148 to %SF
	store %SF %vr178, %SF* %slot14
	; arg 9
	%vr171 = call x86_stdcallcc double @"_SUMRECS@108"( %B3* byval(%B3) %slot8, %I2* byval(%I2) %slot9, %F2* byval(%F2) %slot10, %DI* byval(%DI) %slot11, %D2* byval(%D2) %slot12, %BIG* byval(%BIG) %slot13, %SF* byval(%SF) %slot14, double 0x4022000000000000 )

	; call zq_PrintDouble()
	; arg 0
	; arg vr171
	; arg 1
	call x86_stdcallcc void @"_zq_PrintDouble@16"( i32 0, double %vr171, i32 1 )

	; addrof LT_0044

	; memclear LT_0044
	%vr183 = bitcast %D2* %LT_0044.81 to i8*
	call void @llvm.memset.p0i8.i32( i8* %vr183, i8 0, i32 16, i32 1, i1 false )

	; addrof LT_0044

	; call MKD2()
	; arg LT_0044
	; arg 10
	call x86_stdcallcc void @"_MKD2@8"( %D2* sret(%D2) %LT_0044.81, double 0x4024000000000000 )
	%vr186 = bitcast %D2* %LT_0044.81 to %D2*

	; call MKF2()
	; arg 2
	%vr187 = call x86_stdcallcc i64 @"_MKF2@4"( float 0x4000000000000000 )

	; store LT_0045 := vr187
	%vr188 = bitcast %F2* %LT_0045.82 to i64*
	store i64 %vr187, i64* %vr188

	; call MKI2()
	; arg 5
	%vr189 = call x86_stdcallcc i64 @"_MKI2@4"( i32 5 )

	; store LT_0046 := vr189
	%vr190 = bitcast %I2* %LT_0046.83 to i64*
	store i64 %vr189, i64* %vr190
	%vr192 = ptrtoint %I2* %LT_0046.83 to i32
	%vr193 = add i32 %vr192, 4
	%vr194 = inttoptr i32 %vr193 to i32*
	%vr195 = load i32, i32* %vr194

	; conv vr195 => vr196
	%vr196 = sitofp i32 %vr195 to float

	; bop LT_0045+4 * vr196
	%vr198 = ptrtoint %F2* %LT_0045.82 to i32
	%vr199 = add i32 %vr198, 4
	%vr200 = inttoptr i32 %vr199 to float*
	%vr201 = load float, float* %vr200
	%vr197 = fmul float %vr201, %vr196

	; conv vr197 => vr202
	%vr202 = fpext float %vr197 to double

	; bop LT_0044+8 + vr202
	%vr204 = ptrtoint %D2* %LT_0044.81 to i32
	%vr205 = add i32 %vr204, 8
	%vr206 = inttoptr i32 %vr205 to double*
	%vr207 = load double, double* %vr206
	%vr203 = fadd double %vr207, %vr202

	; addrof LT_0047

	; memclear LT_0047
	%vr209 = bitcast %DI* %LT_0047.84 to i8*
	call void @llvm.memset.p0i8.i32( i8* %vr209, i8 0, i32 16, i32 1, i1 false )

	; addrof LT_0047

	; call MKDI()
	; arg LT_0047
	; arg 2.5
	call x86_stdcallcc void @"_MKDI@8"( %DI* sret(%DI) %LT_0047.84, double 0x4004000000000000 )
	%vr212 = bitcast %DI* %LT_0047.84 to %DI*

	; conv LT_0047+8 => vr213
	%vr214 = ptrtoint %DI* %LT_0047.84 to i32
	%vr215 = add i32 %vr214, 8
	%vr216 = inttoptr i32 %vr215 to i64*
	%vr217 = load i64, i64* %vr216
	%vr213 = sitofp i64 %vr217 to double

	; bop vr213 / 1000000000000
	%vr218 = fdiv double %vr213, 0x426D1A94A2000000

	; bop vr203 - vr218
	%vr219 = fsub double %vr203, %vr218

	; call zq_PrintDouble()
	; arg 0
	; arg vr219
	; arg 1
	call x86_stdcallcc void @"_zq_PrintDouble@16"( i32 0, double %vr219, i32 1 )

	; addrof OPS
	%vr224 = bitcast [2 x double ( double, double, i32 )*]* %OPS.85 to double ( double, double, i32 )**

	; store Lt_0048 := vr224
	%vr225 = bitcast %ZQARRAY1* %Lt_0048.86 to double ( double, double, i32 )***
	store double ( double, double, i32 )** %vr224, double ( double, double, i32 )*** %vr225

	; addrof OPS
	%vr227 = bitcast [2 x double ( double, double, i32 )*]* %OPS.85 to double ( double, double, i32 )**

	; store Lt_0048+4 := vr227
	%vr228 = ptrtoint %ZQARRAY1* %Lt_0048.86 to i32
	%vr229 = add i32 %vr228, 4
	%vr230 = inttoptr i32 %vr229 to double ( double, double, i32 )***
	store double ( double, double, i32 )** %vr227, double ( double, double, i32 )*** %vr230

	; store Lt_0048+8 := 8
	%vr231 = ptrtoint %ZQARRAY1* %Lt_0048.86 to i32
	%vr232 = add i32 %vr231, 8
	%vr233 = inttoptr i32 %vr232 to i32*
	store i32 8, i32* %vr233

	; store Lt_0048+12 := 4
	%vr234 = ptrtoint %ZQARRAY1* %Lt_0048.86 to i32
	%vr235 = add i32 %vr234, 12
	%vr236 = inttoptr i32 %vr235 to i32*
	store i32 4, i32* %vr236

	; store Lt_0048+16 := 1
	%vr237 = ptrtoint %ZQARRAY1* %Lt_0048.86 to i32
	%vr238 = add i32 %vr237, 16
	%vr239 = inttoptr i32 %vr238 to i32*
	store i32 1, i32* %vr239

	; store Lt_0048+20 := 49
	%vr240 = ptrtoint %ZQARRAY1* %Lt_0048.86 to i32
	%vr241 = add i32 %vr240, 20
	%vr242 = inttoptr i32 %vr241 to i32*
	store i32 49, i32* %vr242

	; store Lt_0048+24 := 2
	%vr243 = ptrtoint %ZQARRAY1* %Lt_0048.86 to i32
	%vr244 = add i32 %vr243, 24
	%vr245 = inttoptr i32 %vr244 to i32*
	store i32 2, i32* %vr245

	; store Lt_0048+28 := 0
	%vr246 = ptrtoint %ZQARRAY1* %Lt_0048.86 to i32
	%vr247 = add i32 %vr246, 28
	%vr248 = inttoptr i32 %vr247 to i32*
	store i32 0, i32* %vr248

	; store Lt_0048+32 := 1
	%vr249 = ptrtoint %ZQARRAY1* %Lt_0048.86 to i32
	%vr250 = add i32 %vr249, 32
	%vr251 = inttoptr i32 %vr250 to i32*
	store i32 1, i32* %vr251

	; store OPS := OPADD
	%vr253 = bitcast [2 x double ( double, double, i32 )*]* %OPS.85 to double ( double, double, i32 )**
	store double ( double, double, i32 )* @"_OPADD@20", double ( double, double, i32 )** %vr253

	; store OPS+4 := OPMIX
	%vr255 = bitcast [2 x double ( double, double, i32 )*]* %OPS.85 to double ( double, double, i32 )**
	%vr256 = ptrtoint double ( double, double, i32 )** %vr255 to i32
	%vr257 = add i32 %vr256, 4
	%vr258 = inttoptr i32 %vr257 to double ( double, double, i32 )**
	store double ( double, double, i32 )* @"_OPMIX@20", double ( double, double, i32 )** %vr258

	; localvar I

	; store I := 0
	store i32 0, i32* %I.87

	; label .L_004C
	br label %.L_004C
.L_004C:

	; bop I SHL 2
	%vr260 = load i32, i32* %I.87
	%vr259 = shl i32 %vr260, 2

	; call APPLY()
	; arg OPS+vr259
	%vr262 = bitcast [2 x double ( double, double, i32 )*]* %OPS.85 to double ( double, double, i32 )**
	%vr263 = ptrtoint double ( double, double, i32 )** %vr262 to i32
	%vr264 = add i32 %vr263, %vr259
	%vr265 = inttoptr i32 %vr264 to double ( double, double, i32 )**
	%vr266 = load double ( double, double, i32 )*, double ( double, double, i32 )** %vr265
	; arg 1.5
	; arg 2.5
	; arg 3
	%vr261 = call x86_stdcallcc double @"_APPLY@24"( double ( double, double, i32 )* %vr266, double 0x3FF8000000000000, double 0x4004000000000000, i32 3 )

	; call zq_PrintDouble()
	; arg 0
	; arg vr261
	; arg 0
	call x86_stdcallcc void @"_zq_PrintDouble@16"( i32 0, double %vr261, i32 0 )

	; uop NEG I
	%vr272 = load i32, i32* %I.87
	%vr271 = sub i32 0, %vr272

	; bop vr271 SHL 2
	%vr273 = shl i32 %vr271, 2

	; callptr OPS+vr273+4
	%vr274 = bitcast [2 x double ( double, double, i32 )*]* %OPS.85 to double ( double, double, i32 )**
	%vr275 = ptrtoint double ( double, double, i32 )** %vr274 to i32
	%vr276 = add i32 %vr275, %vr273
	%vr277 = add i32 %vr276, 4
	%vr278 = inttoptr i32 %vr277 to double ( double, double, i32 )**
	%vr279 = load double ( double, double, i32 )*, double ( double, double, i32 )** %vr278
	; arg 1
	; arg 2
	; arg 3
	%vr270 = call x86_stdcallcc double %vr279( double 0x3FF0000000000000, double 0x4000000000000000, i32 3 )

	; bop I SHL 2
	%vr282 = load i32, i32* %I.87
	%vr281 = shl i32 %vr282, 2

	; callptr OPS+vr281
	%vr283 = bitcast [2 x double ( double, double, i32 )*]* %OPS.85 to double ( double, double, i32 )**
	%vr284 = ptrtoint double ( double, double, i32 )** %vr283 to i32
	%vr285 = add i32 %vr284, %vr281
	%vr286 = inttoptr i32 %vr285 to double ( double, double, i32 )**
	%vr287 = load double ( double, double, i32 )*, double ( double, double, i32 )** %vr286
	; arg vr270
	; arg 0.5
	; arg 2
	%vr280 = call x86_stdcallcc double %vr287( double %vr270, double 0x3FE0000000000000, i32 2 )

	; call zq_PrintDouble()
	; arg 0
	; arg vr280
	; arg 1
	call x86_stdcallcc void @"_zq_PrintDouble@16"( i32 0, double %vr280, i32 1 )

	; label .L_004A
	br label %.L_004A
.L_004A:

	; bop I + 1
	%vr292 = load i32, i32* %I.87
	%vr291 = add i32 %vr292, 1

	; store I := vr291
	store i32 %vr291, i32* %I.87

	; label .L_0049
	br label %.L_0049
.L_0049:

	; branchbop I <= 1
	%vr294 = load i32, i32* %I.87
	%vr293 = icmp sle i32 %vr294, 1
	br i1 %vr293, label %.L_004C, label %.L_0056
.L_0056:

	; label .L_004B
	br label %.L_004B
.L_004B:

	; addrof BUF
	%vr296 = bitcast [80 x i8]* %BUF.88 to i8*

	; memclear vr296
	call void @llvm.memset.p0i8.i32( i8* %vr296, i8 0, i32 80, i32 1, i1 false )

	; addrof BUF
	%vr300 = bitcast [80 x i8]* %BUF.88 to i8*

	; call snprintf()
	; arg vr300
	; arg 80
	; arg Lt_004D
	; arg 42
	; arg 3.1415899999999999
	; arg Lt_004E
	; arg -1234567890123
	; arg 65
	%vr301 = call i32 ( i8*, i32, i8*, ... ) @"_snprintf"( i8* %vr300, i32 80, i8* bitcast ([19 x i8]* @"_Lt_004D" to i8*), i32 42, double 0x400921F9F01B866E, i8* bitcast ([4 x i8]* @"_Lt_004E" to i8*), i64 -1234567890123, i32 65 )

	; store CNT := vr301
	store i32 %vr301, i32* %CNT.89

	; call zq_PrintInt()
	; arg 0
	; arg CNT
	%vr303 = load i32, i32* %CNT.89
	; arg 0
	call x86_stdcallcc void @"_zq_PrintInt@12"( i32 0, i32 %vr303, i32 0 )

	; call zq_StrAllocTempDescZEx()
	; arg Lt_004F
	; arg 1
	%vr306 = call x86_stdcallcc %ZQSTRING* @"_zq_StrAllocTempDescZEx@8"( i8* bitcast ([2 x i8]* @"_Lt_004F" to i8*), i32 1 )

	; call zq_PrintString()
	; arg 0
	; arg vr306
	; arg 0
	call x86_stdcallcc void @"_zq_PrintString@12"( i32 0, %ZQSTRING* %vr306, i32 0 )

	; addrof BUF
	%vr313 = bitcast [80 x i8]* %BUF.88 to i8*

	; call zq_StrAllocTempDescZ()
	; arg vr313
	%vr314 = call x86_stdcallcc %ZQSTRING* @"_zq_StrAllocTempDescZ@4"( i8* %vr313 )

	; call zq_PrintString()
	; arg 0
	; arg vr314
	; arg 1
	call x86_stdcallcc void @"_zq_PrintString@12"( i32 0, %ZQSTRING* %vr314, i32 1 )

	; addrof ENDP

	; memclear ENDP
	%vr320 = bitcast i8** %ENDP.90 to i8*
	call void @llvm.memset.p0i8.i32( i8* %vr320, i8 0, i32 4, i32 1, i1 false )

	; addrof ENDP

	; call strtod()
	; arg Lt_0050
	; arg ENDP
	%vr323 = call double @"_strtod"( i8* bitcast ([14 x i8]* @"_Lt_0050" to i8*), i8** %ENDP.90 )

	; call zq_PrintDouble()
	; arg 0
	; arg vr323
	; arg 0
	call x86_stdcallcc void @"_zq_PrintDouble@16"( i32 0, double %vr323, i32 0 )

	; call zq_StrAllocTempDescZEx()
	; arg Lt_0051
	; arg 6
	%vr327 = call x86_stdcallcc %ZQSTRING* @"_zq_StrAllocTempDescZEx@8"( i8* bitcast ([7 x i8]* @"_Lt_0051" to i8*), i32 6 )

	; call zq_PrintString()
	; arg 0
	; arg vr327
	; arg 0
	call x86_stdcallcc void @"_zq_PrintString@12"( i32 0, %ZQSTRING* %vr327, i32 0 )

	; call zq_StrAllocTempDescZ()
	; arg ENDP
	%vr334 = load i8*, i8** %ENDP.90
	%vr333 = call x86_stdcallcc %ZQSTRING* @"_zq_StrAllocTempDescZ@4"( i8* %vr334 )

	; call zq_PrintString()
	; arg 0
	; arg vr333
	; arg 1
	call x86_stdcallcc void @"_zq_PrintString@12"( i32 0, %ZQSTRING* %vr333, i32 1 )

	; call llabs()
	; arg -9000000000000
	%vr339 = call i64 @"_llabs"( i64 -9000000000000 )

	; call zq_PrintLongint()
	; arg 0
	; arg vr339
	; arg 1
	call x86_stdcallcc void @"_zq_PrintLongint@16"( i32 0, i64 %vr339, i32 1 )

	; call MKSF()
	; arg 7
	; arg 8
	%vr343 = call x86_stdcallcc i64 @"_MKSF@8"( i16 trunc (i32 7 to i16), float 0x4020000000000000 )

	; addrof LT_0055

	; memclear LT_0055
	%vr345 = bitcast %BIG* %LT_0055.94 to i8*
	call void @llvm.memset.p0i8.i32( i8* %vr345, i8 0, i32 40, i32 1, i1 false )

	; addrof LT_0055

	; call MKBIG()
	; arg LT_0055
	; arg 6
	call x86_stdcallcc void @"_MKBIG@8"( %BIG* sret(%BIG) %LT_0055.94, i64 6 )
	%vr348 = bitcast %BIG* %LT_0055.94 to %BIG*

	; addrof LT_0054

	; memclear LT_0054
	%vr350 = bitcast %D2* %LT_0054.93 to i8*
	call void @llvm.memset.p0i8.i32( i8* %vr350, i8 0, i32 16, i32 1, i1 false )

	; addrof LT_0054

	; call MKD2()
	; arg LT_0054
	; arg 5
	call x86_stdcallcc void @"_MKD2@8"( %D2* sret(%D2) %LT_0054.93, double 0x4014000000000000 )
	%vr353 = bitcast %D2* %LT_0054.93 to %D2*

	; addrof LT_0053

	; memclear LT_0053
	%vr355 = bitcast %DI* %LT_0053.92 to i8*
	call void @llvm.memset.p0i8.i32( i8* %vr355, i8 0, i32 16, i32 1, i1 false )

	; addrof LT_0053

	; call MKDI()
	; arg LT_0053
	; arg 4
	call x86_stdcallcc void @"_MKDI@8"( %DI* sret(%DI) %LT_0053.92, double 0x4010000000000000 )
	%vr358 = bitcast %DI* %LT_0053.92 to %DI*

	; call MKF2()
	; arg 3
	%vr359 = call x86_stdcallcc i64 @"_MKF2@4"( float 0x4008000000000000 )

	; call MKI2()
	; arg 2
	%vr360 = call x86_stdcallcc i64 @"_MKI2@4"( i32 2 )

	; addrof LT_0052

	; memclear LT_0052
	%vr362 = bitcast %B3* %LT_0052.91 to i8*
	call void @llvm.memset.p0i8.i32( i8* %vr362, i8 0, i32 3, i32 1, i1 false )

	; addrof LT_0052

	; call MKB3()
	; arg LT_0052
	; arg 1
	call x86_stdcallcc void @"_MKB3@4"( %B3* sret(%B3) %LT_0052.91, i32 1 )
	%vr365 = bitcast %B3* %LT_0052.91 to %B3*

	; call SUMRECS()
	; arg LT_0052
	%vr367 = load %B3, %B3* %LT_0052.91
	store %B3 %vr367, %B3* %slot15
	; arg vr360
	%vr368 = trunc i64 %vr360 to %I2
	store %I2 %vr368, %I2* %slot16
	; arg vr359
	%vr369 = trunc i64 %vr359 to %F2
	store %F2 %vr369, %F2* %slot17
	; arg LT_0053
	%vr370 = load %DI, %DI* %LT_0053.92
	store %DI %vr370, %DI* %slot18
	; arg LT_0054
	%vr371 = load %D2, %D2* %LT_0054.93
	store %D2 %vr371, %D2* %slot19
	; arg LT_0055
	%vr372 = load %BIG, %BIG* %LT_0055.94
	store %BIG %vr372, %BIG* %slot20
	; arg vr343
	%vr373 = trunc i64 %vr343 to %SF
	store %SF %vr373, %SF* %slot21
	; arg 9
	%vr366 = call x86_stdcallcc double @"_SUMRECS@108"( %B3* byval(%B3) %slot15, %I2* byval(%I2) %slot16, %F2* byval(%F2) %slot17, %DI* byval(%DI) %slot18, %D2* byval(%D2) %slot19, %BIG* byval(%BIG) %slot20, %SF* byval(%SF) %slot21, double 0x4022000000000000 )

	; call IDX()
	; arg 19
	%vr374 = call x86_stdcallcc i32 @"_IDX@4"( i32 19 )

	; conv vr374 => vr375
	%vr375 = sext i32 %vr374 to i64

	; call IDX()
	; arg 18
	%vr376 = call x86_stdcallcc i32 @"_IDX@4"( i32 18 )

	; conv vr376 => vr377
	%vr377 = sitofp i32 %vr376 to double

	; call IDX()
	; arg 17
	%vr378 = call x86_stdcallcc i32 @"_IDX@4"( i32 17 )

	; conv vr378 => vr379
	%vr379 = trunc i32 %vr378 to i16

	; call IDX()
	; arg 16
	%vr380 = call x86_stdcallcc i32 @"_IDX@4"( i32 16 )

	; conv vr380 => vr381
	%vr381 = sitofp i32 %vr380 to float

	; call IDX()
	; arg 15
	%vr382 = call x86_stdcallcc i32 @"_IDX@4"( i32 15 )

	; conv vr382 => vr383
	%vr383 = sext i32 %vr382 to i64

	; call IDX()
	; arg 14
	%vr384 = call x86_stdcallcc i32 @"_IDX@4"( i32 14 )

	; conv vr384 => vr385
	%vr385 = sitofp i32 %vr384 to double

	; call IDX()
	; arg 13
	%vr386 = call x86_stdcallcc i32 @"_IDX@4"( i32 13 )

	; call IDX()
	; arg 12
	%vr388 = call x86_stdcallcc i32 @"_IDX@4"( i32 12 )

	; conv vr388 => vr389
	%vr389 = sitofp i32 %vr388 to double

	; call IDX()
	; arg 11
	%vr390 = call x86_stdcallcc i32 @"_IDX@4"( i32 11 )

	; conv vr390 => vr391
	%vr391 = trunc i32 %vr390 to i8

	; call IDX()
	; arg 10
	%vr392 = call x86_stdcallcc i32 @"_IDX@4"( i32 10 )

	; conv vr392 => vr393
	%vr393 = sitofp i32 %vr392 to double

	; call IDX()
	; arg 9
	%vr394 = call x86_stdcallcc i32 @"_IDX@4"( i32 9 )

	; call IDX()
	; arg 8
	%vr395 = call x86_stdcallcc i32 @"_IDX@4"( i32 8 )

	; conv vr395 => vr396
	%vr396 = sitofp i32 %vr395 to float

	; call IDX()
	; arg 7
	%vr397 = call x86_stdcallcc i32 @"_IDX@4"( i32 7 )

	; call IDX()
	; arg 6
	%vr399 = call x86_stdcallcc i32 @"_IDX@4"( i32 6 )

	; conv vr399 => vr400
	%vr400 = sitofp i32 %vr399 to double

	; call IDX()
	; arg 5
	%vr401 = call x86_stdcallcc i32 @"_IDX@4"( i32 5 )

	; conv vr401 => vr402
	%vr402 = sext i32 %vr401 to i64

	; call IDX()
	; arg 4
	%vr403 = call x86_stdcallcc i32 @"_IDX@4"( i32 4 )

	; conv vr403 => vr404
	%vr404 = sitofp i32 %vr403 to float

	; call IDX()
	; arg 3
	%vr405 = call x86_stdcallcc i32 @"_IDX@4"( i32 3 )

	; conv vr405 => vr406
	%vr406 = trunc i32 %vr405 to i16

	; call IDX()
	; arg 2
	%vr407 = call x86_stdcallcc i32 @"_IDX@4"( i32 2 )

	; conv vr407 => vr408
	%vr408 = sitofp i32 %vr407 to double

	; bop vr408 / 2
	%vr409 = fdiv double %vr408, 0x4000000000000000

	; call IDX()
	; arg 1
	%vr410 = call x86_stdcallcc i32 @"_IDX@4"( i32 1 )

	; conv vr410 => vr411
	%vr411 = trunc i32 %vr410 to i8

	; call MANY()
	; arg vr411
	; arg vr409
	; arg vr406
	; arg vr404
	; arg vr402
	; arg vr400
	; arg vr397
	; arg vr396
	; arg vr394
	; arg vr393
	; arg vr391
	; arg vr389
	; arg vr386
	; arg vr385
	; arg vr383
	; arg vr381
	; arg vr379
	; arg vr377
	; arg vr375
	; arg vr366
	%vr412 = call x86_stdcallcc double @"_MANY@120"( i8 %vr411, double %vr409, i16 %vr406, float %vr404, i64 %vr402, double %vr400, i32 %vr397, float %vr396, i32 %vr394, double %vr393, i8 %vr391, double %vr389, i32 %vr386, double %vr385, i64 %vr383, float %vr381, i16 %vr379, double %vr377, i64 %vr375, double %vr366 )

	; call zq_PrintDouble()
	; arg 0
	; arg vr412
	; arg 1
	call x86_stdcallcc void @"_zq_PrintDouble@16"( i32 0, double %vr412, i32 1 )

	; label .L_0003
	br label %.L_0003
.L_0003:
	ret void
}
