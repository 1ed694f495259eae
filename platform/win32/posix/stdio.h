// The C runtime's stdio with the glibc names that qvx-flash is written against.
// The runtime has no streams over functions of one's own: fopencookie fails there
// (ENOSYS), so that qvx-flash --quiet says it cannot open its output rather than
// printing what it should not.
#pragma once

#include_next <stdio.h>

#include <errno.h>
#include <sys/types.h>

typedef ssize_t cookie_write_function_t(void* cookie, const char* bytes, size_t size);
typedef int cookie_close_function_t(void* cookie);

struct cookie_io_functions_t {
    void* read;
    cookie_write_function_t* write;
    void* seek;
    cookie_close_function_t* close;
};

inline FILE* fopencookie(void*, const char*, cookie_io_functions_t) {
    errno = ENOSYS;
    return nullptr;
}
