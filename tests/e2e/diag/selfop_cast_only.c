/* Defines a cast function that returns the eight-byte integer held by a $COUNTER, and stops
   compilation if that record has any other size. */
typedef   signed char       int8;
typedef unsigned char      uint8;
typedef   signed short      int16;
typedef unsigned short     uint16;
typedef   signed int        int32;
typedef unsigned int       uint32;
typedef   signed long long  int64;
typedef unsigned long long uint64;
typedef struct { char *data; int64 len; int64 size; } ZQSTRING;
typedef int8 boolean;
struct $COUNTER {
	int64 N;
};
/* A false expression declares an array of size -1, which the compiler rejects; a true one only
   declares an extern. */
#define __ZQ_STATIC_ASSERT( expr ) extern int __$zq_structsizecheck[(expr) ? 1 : -1]
__ZQ_STATIC_ASSERT( sizeof( struct $COUNTER ) == 8 );
static void zq_ctor__selfop_cast_only( void ) __attribute__(( constructor ));
int64 _ZN7COUNTERcvlEv( struct $COUNTER* );
static struct $COUNTER C$0;

int64 _ZN7COUNTERcvlEv( struct $COUNTER* THIS$1 )
{
	int64 zq$result$1;
	__builtin_memset( &zq$result$1, 0, 8ll );
	label$2:;
	/* N sits at offset 0, so the record's address is also N's. */
	zq$result$1 = *(int64*)THIS$1;
	goto label$3;
	label$3:;
	return zq$result$1;
}
