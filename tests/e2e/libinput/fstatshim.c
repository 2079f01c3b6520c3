/* umockdev 0.17 wraps stat() but not fstat(): without this, libinput sees the
 * device number of the pseudo-terminal that stands in for the emulated mouse
 * instead of the mouse's own. Preloaded before umockdev's library.
 *
 * It also writes every input device node the program opens, however briefly, to
 * the file named by ROAMWISE_OPEN_LOG: what the test holds the program to. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

/* Makes a successful stat result describe the emulated mouse, but only if the descriptor leads to
   an input event node or a pseudo-terminal. Any other descriptor keeps the result it came with. */
static void fix(int fd, struct stat* st)
{
    /* Only a descriptor is given, so its path is recovered from the link that /proc keeps for it. */
    char link[64], target[512];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    /* readlink adds no terminator; one byte is held back so that the zero written below always
       fits. */
    ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0)
        return;
    target[n] = 0;
    if (!strstr(target, "/dev/input/event") && !strstr(target, "/dev/pts/"))
        return;
    /* The pseudo-terminal stands for the mouse plugged in last, whose device number
     * the test keeps in ROAMWISE_MOUSE_DEVNUM_FILE ("13:73" when there is none). */
    unsigned major = 13, minor = 73;
    /* Read again on each matching call, so the test can change the device number while the program
       runs. */
    const char* file = getenv("ROAMWISE_MOUSE_DEVNUM_FILE");
    FILE* f = file ? fopen(file, "r") : NULL;
    if (f) {
        /* A partial match may already have overwritten one number: "14:" sets major to 14 and
           returns 1. Both are therefore put back to the default pair. */
        if (fscanf(f, "%u:%u", &major, &minor) != 2) {
            major = 13;
            minor = 73;
        }
        fclose(f);
    }
    /* Swaps the file type for a character device and keeps the permission bits; st_rdev has
       meaning only for device nodes. */
    st->st_mode = (st->st_mode & ~S_IFMT) | S_IFCHR;
    st->st_rdev = makedev(major, minor);
}

/* Being preloaded, this definition is found before the C library's. RTLD_NEXT then looks up the
   next definition in load order, which avoids calling itself, and the static pointer keeps the
   result for later calls. */
int fstat(int fd, struct stat* st)
{
    static int (*real)(int, struct stat*);
    if (!real)
        real = (int (*)(int, struct stat*))dlsym(RTLD_NEXT, "fstat");
    int ret = real(fd, st);
    /* On failure the buffer holds nothing valid, so it is left alone and the error is passed on. */
    if (!ret)
        fix(fd, st);
    return ret;
}

int fstat64(int fd, struct stat64* st)
{
    static int (*real)(int, struct stat64*);
    if (!real)
        real = (int (*)(int, struct stat64*))dlsym(RTLD_NEXT, "fstat64");
    int ret = real(fd, st);
    /* The cast relies on both structs having the same layout, as they do on 64-bit Linux. */
    if (!ret)
        fix(fd, (struct stat*)st);
    return ret;
}

/* Called before the real open, so attempts that fail are logged too. The path is matched and
   written as the program passed it, without resolving links or relative parts. With no log named
   in the environment, nothing is recorded. */
static void note(const char* path)
{
    const char* log = getenv("ROAMWISE_OPEN_LOG");
    if (!log || !path || !strstr(path, "/dev/input/"))
        return;
    /* Appending and closing for each entry keeps earlier lines and makes the new one readable at
       once, even while the program is still running. */
    FILE* f = fopen(log, "a");
    if (f) {
        fprintf(f, "%s\n", path);
        fclose(f);
    }
}

/* Defines a wrapper under the given name that logs the path and forwards the call. The stringified
   name makes dlsym look up the same symbol that is being replaced. The mode is an optional
   variadic argument, and reading one that was not passed is undefined, so it is fetched only under
   the flag test; otherwise it stays 0 and the real call ignores it. */
#define WRAP_OPEN(name)                                                                  \
    int name(const char* path, int flags, ...)                                           \
    {                                                                                    \
        static int (*real)(const char*, int, ...);                                       \
        if (!real)                                                                       \
            real = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, #name);              \
        mode_t mode = 0;                                                                 \
        if (flags & (O_CREAT | O_TMPFILE)) {                                             \
            va_list ap;                                                                  \
            va_start(ap, flags);                                                         \
            mode = va_arg(ap, mode_t);                                                   \
            va_end(ap);                                                                  \
        }                                                                                \
        note(path);                                                                      \
        return real(path, flags, mode);                                                  \
    }
/* The plain and the 64 names are separate symbols, and which one a program calls depends on how it
   was built, so both are wrapped. Each expansion has its own cached pointer. */
WRAP_OPEN(open)
WRAP_OPEN(open64)

#define WRAP_OPENAT(name)                                                                \
    int name(int dir, const char* path, int flags, ...)                                  \
    {                                                                                    \
        static int (*real)(int, const char*, int, ...);                                  \
        if (!real)                                                                       \
            real = (int (*)(int, const char*, int, ...))dlsym(RTLD_NEXT, #name);         \
        mode_t mode = 0;                                                                 \
        if (flags & (O_CREAT | O_TMPFILE)) {                                             \
            va_list ap;                                                                  \
            va_start(ap, flags);                                                         \
            mode = va_arg(ap, mode_t);                                                   \
            va_end(ap);                                                                  \
        }                                                                                \
        note(path);                                                                      \
        return real(dir, path, flags, mode);                                             \
    }
WRAP_OPENAT(openat)
WRAP_OPENAT(openat64)
