target datalayout = "e-m:e-p270:32:32-p271:32:32-p272:64:64-i64:64-f80:128-n8:16:32:64-S128"
target triple = "x86_64-pc-linux-gnu"
%ZQSTRING = type { i8*, i64, i64 }

declare i8* @zq_ErrorThrowEx( i32, i32, i8*, i8*, i8* ) nounwind
declare i8* @zq_ErrorSetHandler( i8* ) nounwind
declare i32 @zq_ErrorGetNum(  ) nounwind
declare i32 @zq_ErrorSetNum( i32 ) nounwind
declare void @zq_PrintLongint( i32, i64, i32 ) nounwind
declare void @zq_PrintString( i32, %ZQSTRING*, i32 ) nounwind
declare %ZQSTRING* @zq_StrAllocTempDescZEx( i8*, i64 ) nounwind
declare void @zq_Init( i32, i8**, i32 ) nounwind
declare void @zq_End( i32 ) nounwind

