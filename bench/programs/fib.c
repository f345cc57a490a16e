/* Computes a Fibonacci number by plain double recursion: main passes the name BENCH_N through
   zq_GetEnviron and zq_VALINT, hands the number to FIB and prints the result, with zq_Init before
   and zq_End after all other runtime calls. */
typedef   signed char       int8;
typedef unsigned char      uint8;
typedef   signed short      int16;
typedef unsigned short     uint16;
typedef   signed int        int32;
typedef unsigned int       uint32;
typedef   signed long long  int64;
typedef unsigned long long uint64;
typedef struct { char *data; int32 len; int32 size; } ZQSTRING;
typedef int8 boolean;
void zq_PrintInt( int32, int32, int32 );
ZQSTRING* zq_StrAllocTempDescZEx( uint8*, int32 );
int32 zq_VALINT( ZQSTRING* );
void zq_Init( int32, uint8**, int32 );
void zq_End( int32 );
ZQSTRING* zq_GetEnviron( ZQSTRING* );
int32 FIB( int32 );
static int32 __ZQ_ARGC__$0;
static uint8** __ZQ_ARGV__$0;
static int32 zq$result$0;

int32 FIB( int32 N$1 )
{
	register int32 zq$result$1;
	zq$result$1 = 0;
	label$2:;
	/* Below 2 the argument is its own result, which ends the recursion: FIB(2) adds FIB(1) = 1 and
	   FIB(0) = 0. A negative argument comes back unchanged. */
	if( N$1 >= 2 ) goto label$5;
	{
		zq$result$1 = N$1;
		goto label$3;
		label$5:;
	}
	register int32 vr$2 = FIB( N$1 + -1 );
	register int32 vr$4 = FIB( N$1 + -2 );
	zq$result$1 = vr$2 + vr$4;
	goto label$3;
	label$3:;
	return zq$result$1;
}

int32 main( int32 __ZQ_ARGC__$0, char** __ZQ_ARGV__$0 )
{
	register int32 zq$result$0;
	zq$result$0 = 0;
	zq_Init( __ZQ_ARGC__$0, (uint8**)__ZQ_ARGV__$0, 0 );
	label$0:;
	/* The 7 counts the characters of BENCH_N without the terminator. */
	register ZQSTRING* vr$1 = zq_StrAllocTempDescZEx( (uint8*)"BENCH_N", 7 );
	register ZQSTRING* vr$2 = zq_GetEnviron( (ZQSTRING*)vr$1 );
	register int32 vr$3 = zq_VALINT( (ZQSTRING*)vr$2 );
	register int32 vr$4 = FIB( vr$3 );
	zq_PrintInt( 0, vr$4, 1 );
	label$1:;
	zq_End( 0 );
	return zq$result$0;
}
