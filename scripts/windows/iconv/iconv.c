/*
 * Converts text between UTF-8 and UTF-16 of either byte order, one code point at a time.
 * iconv_open turns the two encoding names into a malloc'd converter, which iconv reads and
 * iconv_close frees. iconv decodes a code point from the source with read_point and encodes it
 * with write_point. It moves the caller's pointers and counts only after both succeed, so an error
 * leaves them at the start of the point that failed.
 */
#include "iconv.h"

#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

enum encoding { UTF8 = 1, UTF16BE, UTF16LE };
struct converter {
    enum encoding to, from;
};

static enum encoding parse(const char* name) {
    if (!strcmp(name, "UTF-8") || !strcmp(name, "utf-8") || !strcmp(name, "UTF8")) return UTF8;
    if (!strcmp(name, "UTF-16BE") || !strcmp(name, "UTF-16")) return UTF16BE;
    if (!strcmp(name, "UTF-16LE")) return UTF16LE;
    return 0;
}

iconv_t iconv_open(const char* to_code, const char* from_code) {
    enum encoding to = parse(to_code), from = parse(from_code);
    /* Exactly one side must be UTF-8: UTF-8 to UTF-8, UTF-16 to UTF-16 and unknown names are all
       refused with EINVAL. */
    if (!to || !from || (to == UTF8) == (from == UTF8)) {
        errno = EINVAL;
        return (iconv_t)-1;
    }
    struct converter* c = malloc(sizeof *c);
    if (!c) return (iconv_t)-1;
    c->to = to;
    c->from = from;
    return c;
}

int iconv_close(iconv_t cd) {
    free(cd);
    return 0;
}

static unsigned unit(const unsigned char* p, enum encoding e) {
    return e == UTF16BE ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0]);
}

static void put_unit(unsigned char* p, unsigned u, enum encoding e) {
    if (e == UTF16BE) {
        p[0] = u >> 8;
        p[1] = u & 0xFF;
    } else {
        p[1] = u >> 8;
        p[0] = u & 0xFF;
    }
}

/* Reads one code point; returns its length in bytes, 0 when the input ends inside it, -1 when
   it is malformed. */
static int read_point(const unsigned char* p, size_t left, enum encoding e, uint32_t* cp) {
    if (e == UTF8) {
        int n = p[0] < 0x80 ? 1 : (p[0] & 0xE0) == 0xC0 ? 2 : (p[0] & 0xF0) == 0xE0 ? 3
                : (p[0] & 0xF8) == 0xF0 ? 4 : -1;
        if (n < 0) return -1;
        if (left < (size_t)n) return 0;
        uint32_t v = n == 1 ? p[0] : n == 2 ? p[0] & 0x1F : n == 3 ? p[0] & 0x0F : p[0] & 0x07;
        for (int i = 1; i < n; ++i) {
            if ((p[i] & 0xC0) != 0x80) return -1;
            v = v << 6 | (p[i] & 0x3F);
        }
        static const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        /* least[n] is the smallest value an n-byte sequence may carry, so an overlong form such as
           C0 80 for zero is rejected, as are values past 0x10FFFF and surrogates. */
        if (v < least[n] || v > 0x10FFFF || (v >= 0xD800 && v < 0xE000)) return -1;
        *cp = v;
        return n;
    }
    if (left < 2) return 0;
    unsigned u = unit(p, e);
    /* A low surrogate may not come first. */
    if (u >= 0xDC00 && u < 0xE000) return -1;
    if (u < 0xD800 || u >= 0xE000) {
        *cp = u;
        return 2;
    }
    if (left < 4) return 0;
    unsigned low = unit(p + 2, e);
    if (low < 0xDC00 || low >= 0xE000) return -1;
    *cp = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
    return 4;
}

static int write_point(unsigned char* p, size_t left, enum encoding e, uint32_t cp) {
    if (e == UTF8) {
        int n = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
        if (left < (size_t)n) return 0;
        static const unsigned char lead[] = {0, 0, 0xC0, 0xE0, 0xF0};
        /* Continuation bytes fill from the end, six bits each, leaving the top bits in cp for the
           lead byte: é (0xE9) becomes C3 A9. */
        for (int i = n - 1; i > 0; --i, cp >>= 6) p[i] = 0x80 | (cp & 0x3F);
        p[0] = n == 1 ? cp : lead[n] | cp;
        return n;
    }
    if (cp < 0x10000) {
        if (left < 2) return 0;
        put_unit(p, cp, e);
        return 2;
    }
    if (left < 4) return 0;
    cp -= 0x10000;
    /* 0x1F600 less 0x10000 is 0xF600, written as D83D then DE00. */
    put_unit(p, 0xD800 + (cp >> 10), e);
    put_unit(p + 2, 0xDC00 + (cp & 0x3FF), e);
    return 4;
}

size_t iconv(iconv_t cd, char** in, size_t* in_left, char** out, size_t* out_left) {
    struct converter* c = cd;
    if (!in || !*in) return 0; /* a reset: no shift state to flush */
    while (*in_left > 0) {
        uint32_t cp;
        int r = read_point((const unsigned char*)*in, *in_left, c->from, &cp);
        if (r <= 0) {
            /* Malformed input gives EILSEQ, and a point cut off by the end of the input gives
               EINVAL; in both cases the bytes of that point stay unconsumed. */
            errno = r < 0 ? EILSEQ : EINVAL;
            return (size_t)-1;
        }
        int w = write_point((unsigned char*)*out, *out_left, c->to, cp);
        if (!w) {
            errno = E2BIG;
            return (size_t)-1;
        }
        *in += r;
        *in_left -= r;
        *out += w;
        *out_left -= w;
    }
    return 0;
}
