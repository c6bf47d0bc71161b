// A file system that keeps no locks, as an NFS mount without a lock daemon:
// loaded with LD_PRELOAD, it makes flock() and fcntl()'s lock commands fail
// with ENOLCK and passes every other fcntl() command on.

#include <dlfcn.h>

#include <cerrno>
#include <cstdarg>
#include <fcntl.h>
#include <sys/file.h>

namespace {

bool isLockCommand(int command)
{
    return command == F_SETLK || command == F_SETLKW || command == F_GETLK ||
           command == F_OFD_SETLK || command == F_OFD_SETLKW || command == F_OFD_GETLK;
}

// Every command's argument is an int or a pointer, both passed in the same
// register on the systems this runs on, so it is handed on as a pointer.
int forward(const char *name, int fd, int command, void *argument)
{
    using Fcntl = int (*)(int, int, ...);
    const auto real = reinterpret_cast<Fcntl>(dlsym(RTLD_NEXT, name));
    if (isLockCommand(command)) {
        errno = ENOLCK;
        return -1;
    }
    return real(fd, command, argument);
}

} // namespace

extern "C" int flock(int, int)
{
    errno = ENOLCK;
    return -1;
}

extern "C" int fcntl(int fd, int command, ...)
{
    va_list arguments;
    va_start(arguments, command);
    void *argument = va_arg(arguments, void *);
    va_end(arguments);
    return forward("fcntl", fd, command, argument);
}

extern "C" int fcntl64(int fd, int command, ...)
{
    va_list arguments;
    va_start(arguments, command);
    void *argument = va_arg(arguments, void *);
    va_end(arguments);
    return forward("fcntl64", fd, command, argument);
}
