#define GREETING "from the include file"
