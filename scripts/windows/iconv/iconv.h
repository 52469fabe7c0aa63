/* The conversions the PDF reader needs on Windows, where the C library has no iconv:
   UTF-8 to and from UTF-16 (big or little endian) only. */
#ifndef SKRIBON_ICONV_H
#define SKRIBON_ICONV_H
#include <stddef.h>
#ifdef __cplusplus
extern "C" {
#endif
typedef void* iconv_t;
iconv_t iconv_open(const char* to_code, const char* from_code);
size_t iconv(iconv_t cd, char** in, size_t* in_left, char** out, size_t* out_left);
int iconv_close(iconv_t cd);
#ifdef __cplusplus
}
#endif
#endif
