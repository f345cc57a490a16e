/* The Zorquil runtime library: the C interface that compiled programs and the
   compiler call. Procedures keep their declared names with C linkage. */
#ifndef ZQ_H
#define ZQ_H

#ifdef __cplusplus
extern "C" {
#endif

void zq_Init(int argc, char** argv, int lang);

#ifdef __cplusplus
}
#endif

#endif
