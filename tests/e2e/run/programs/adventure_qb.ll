target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux-gnu"
%ZQSTRING = type { i8*, i64, i64 }

declare void @zq_DataRestore( i8* ) nounwind
declare void @zq_DataReadStr( i8*, i64, i32 ) nounwind
declare void @zq_PrintLongint( i32, i64, i32 ) nounwind
declare void @zq_PrintString( i32, %ZQSTRING*, i32 ) nounwind
declare i32 @zq_StrCompare( i8*, i64, i8*, i64 ) nounwind
declare %ZQSTRING* @zq_StrAllocTempDescZEx( i8*, i64 ) nounwind
declare void @zq_Init( i32, i8**, i32 ) nounwind
declare void @zq_End( i32 ) nounwind

@HERE = global i64 zeroinitializer
@Lt_0007 = private constant [4 x i8] c"end\00"
@Lt_000D = private constant [6 x i8] c"north\00"
@Lt_0010 = private constant [5 x i8] c"east\00"
@Lt_0015 = private constant [5 x i8] c"take\00"
@Lt_001D = private constant [6 x i8] c"south\00"
@Lt_0020 = private constant [4 x i8] c"out\00"
@Lt_003C = private constant [5 x i8] c"look\00"
%__ZQ_DATADESC$ = type <{ i16, i8* }>
@.L_003D = global [10 x %__ZQ_DATADESC$] [ %__ZQ_DATADESC$ <{ i16 trunc (i64 4 to i16), i8* bitcast ([5 x i8]* @Lt_0010 to i8*) }>, %__ZQ_DATADESC$ <{ i16 trunc (i64 5 to i16), i8* bitcast ([6 x i8]* @Lt_000D to i8*) }>, %__ZQ_DATADESC$ <{ i16 trunc (i64 4 to i16), i8* bitcast ([5 x i8]* @Lt_0015 to i8*) }>, %__ZQ_DATADESC$ <{ i16 trunc (i64 4 to i16), i8* bitcast ([5 x i8]* @Lt_0015 to i8*) }>, %__ZQ_DATADESC$ <{ i16 trunc (i64 5 to i16), i8* bitcast ([6 x i8]* @Lt_001D to i8*) }>, %__ZQ_DATADESC$ <{ i16 trunc (i64 4 to i16), i8* bitcast ([5 x i8]* @Lt_0010 to i8*) }>, %__ZQ_DATADESC$ <{ i16 trunc (i64 3 to i16), i8* bitcast ([4 x i8]* @Lt_0020 to i8*) }>, %__ZQ_DATADESC$ <{ i16 trunc (i64 4 to i16), i8* bitcast ([5 x i8]* @Lt_003C to i8*) }>, %__ZQ_DATADESC$ <{ i16 trunc (i64 3 to i16), i8* bitcast ([4 x i8]* @Lt_0007 to i8*) }>, %__ZQ_DATADESC$ <{ i16 trunc (i64 -1 to i16), i8* null }> ]
