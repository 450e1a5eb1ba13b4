// A file system whose root can be looked at but never read: its status answers, and every other
// call (the listing of the root, a lookup in it) is taken and never answered, as a share that has
// gone away does. A thread of the caller inside such a call is waited for by the kernel, which no
// signal ends; the calls end, with an error, when this daemon is killed.
//
//   e2e_stuckfs MOUNTPOINT HELD-FILE [FUSE OPTIONS...]
//
// Each call held appends its name to HELD-FILE, so a test knows a call is stuck.
#define FUSE_USE_VERSION 31
#include <fuse.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* heldFile;

int hold(const char* op) {
    const int fd = open(heldFile, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
        char line[64];
        const int n = std::snprintf(line, sizeof line, "%s\n", op);
        if (n > 0 && write(fd, line, std::size_t(n)) < 0) {
            // The test then waits in vain and says so.
        }
        close(fd);
    }
    for (;;)
        pause();
}

int stuck_getattr(const char* path, struct stat* st, struct fuse_file_info* fi) {
    (void)fi;
    if (std::strcmp(path, "/") != 0)
        return hold("getattr");
    *st = {};
    st->st_mode = S_IFDIR | 0755;
    st->st_nlink = 2;
    return 0;
}

int stuck_opendir(const char* path, struct fuse_file_info* fi) {
    (void)path;
    (void)fi;
    return hold("opendir");
}

int stuck_open(const char* path, struct fuse_file_info* fi) {
    (void)path;
    (void)fi;
    return hold("open");
}

int stuck_statfs(const char* path, struct statvfs* st) {
    (void)path;
    (void)st;
    return hold("statfs");
}

void* stuck_init(struct fuse_conn_info* conn, struct fuse_config* cfg) {
    (void)conn;
    cfg->entry_timeout = 0;
    cfg->attr_timeout = 0;
    cfg->negative_timeout = 0;
    return nullptr;
}

fuse_operations operations() {
    fuse_operations ops{};
    ops.getattr = stuck_getattr;
    ops.open = stuck_open;
    ops.statfs = stuck_statfs;
    ops.opendir = stuck_opendir;
    ops.init = stuck_init;
    return ops;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s MOUNTPOINT HELD-FILE [FUSE OPTIONS...]\n", argv[0]);
        return 2;
    }
    heldFile = argv[2];
    // fuse_main takes the mount point and the options; the held file is ours.
    argv[2] = argv[1];
    argv[1] = argv[0];
    const fuse_operations ops = operations();
    return fuse_main(argc - 1, argv + 1, &ops, nullptr);
}
