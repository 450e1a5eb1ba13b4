// A read-only passthrough file system that makes every metadata call and every open wait a chosen
// time, as a share some way off does, and notes each call with the thread that made it.
//
//   slowfs SOURCE MOUNTPOINT DELAY_MS LOG [FUSE OPTIONS...]
//
// Each call appends "thread monotonic-ns operation" to LOG (the thread is the caller's, so a
// benchmark can count the calls of its GUI thread). The kernel caches nothing: every lookup,
// status and listing reaches us.
#define FUSE_USE_VERSION 31
#include <fuse.h>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static char source[PATH_MAX];
static long delay_us;
static int log_fd = -1;

static void slow(const char* op) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    char line[128];
    const int n = snprintf(line, sizeof line, "%d %lld %s\n", (int)fuse_get_context()->pid,
                           (long long)now.tv_sec * 1000000000LL + now.tv_nsec, op);
    if (log_fd >= 0 && n > 0 && write(log_fd, line, (size_t)n) < 0) {
        // A log that cannot be written only loses the count.
    }
    if (delay_us > 0)
        usleep((useconds_t)delay_us);
}

static void real_path(char* out, const char* path) {
    snprintf(out, PATH_MAX, "%s%s", source, path);
}

static void* slow_init(struct fuse_conn_info* conn, struct fuse_config* cfg) {
    (void)conn;
    cfg->use_ino = 1;
    cfg->entry_timeout = 0;
    cfg->attr_timeout = 0;
    cfg->negative_timeout = 0;
    cfg->direct_io = 1;
    return NULL;
}

static int slow_getattr(const char* path, struct stat* st, struct fuse_file_info* fi) {
    slow("getattr");
    char p[PATH_MAX];
    real_path(p, path);
    const int r = fi ? fstat((int)fi->fh, st) : lstat(p, st);
    return r == -1 ? -errno : 0;
}

static int slow_access(const char* path, int mask) {
    slow("access");
    char p[PATH_MAX];
    real_path(p, path);
    return access(p, mask) == -1 ? -errno : 0;
}

static int slow_readlink(const char* path, char* buf, size_t size) {
    slow("readlink");
    char p[PATH_MAX];
    real_path(p, path);
    const ssize_t n = readlink(p, buf, size - 1);
    if (n == -1)
        return -errno;
    buf[n] = '\0';
    return 0;
}

static int slow_opendir(const char* path, struct fuse_file_info* fi) {
    slow("opendir");
    char p[PATH_MAX];
    real_path(p, path);
    DIR* d = opendir(p);
    if (!d)
        return -errno;
    fi->fh = (uint64_t)(uintptr_t)d;
    return 0;
}

static int slow_readdir(const char* path, void* buf, fuse_fill_dir_t filler, off_t offset,
                        struct fuse_file_info* fi, enum fuse_readdir_flags flags) {
    (void)path;
    (void)offset;
    (void)flags;
    slow("readdir");
    DIR* d = (DIR*)(uintptr_t)fi->fh;
    rewinddir(d);
    struct dirent* e;
    while ((e = readdir(d)) != NULL) {
        struct stat st;
        memset(&st, 0, sizeof st);
        st.st_ino = e->d_ino;
        st.st_mode = (mode_t)(DTTOIF(e->d_type));
        if (filler(buf, e->d_name, &st, 0, 0))
            break;
    }
    return 0;
}

static int slow_releasedir(const char* path, struct fuse_file_info* fi) {
    (void)path;
    closedir((DIR*)(uintptr_t)fi->fh);
    return 0;
}

static int slow_open(const char* path, struct fuse_file_info* fi) {
    slow("open");
    if ((fi->flags & O_ACCMODE) != O_RDONLY)
        return -EROFS;
    char p[PATH_MAX];
    real_path(p, path);
    const int fd = open(p, fi->flags);
    if (fd == -1)
        return -errno;
    fi->fh = (uint64_t)fd;
    return 0;
}

static int slow_read(const char* path, char* buf, size_t size, off_t offset,
                     struct fuse_file_info* fi) {
    (void)path;
    const ssize_t n = pread((int)fi->fh, buf, size, offset);
    return n == -1 ? -errno : (int)n;
}

static int slow_release(const char* path, struct fuse_file_info* fi) {
    (void)path;
    close((int)fi->fh);
    return 0;
}

static int slow_statfs(const char* path, struct statvfs* st) {
    slow("statfs");
    char p[PATH_MAX];
    real_path(p, path);
    return statvfs(p, st) == -1 ? -errno : 0;
}

static const struct fuse_operations operations = {
    .getattr = slow_getattr,
    .readlink = slow_readlink,
    .open = slow_open,
    .read = slow_read,
    .statfs = slow_statfs,
    .release = slow_release,
    .opendir = slow_opendir,
    .readdir = slow_readdir,
    .releasedir = slow_releasedir,
    .init = slow_init,
    .access = slow_access,
};

int main(int argc, char* argv[]) {
    if (argc < 5) {
        fprintf(stderr, "usage: %s SOURCE MOUNTPOINT DELAY_MS LOG [FUSE OPTIONS...]\n", argv[0]);
        return 2;
    }
    if (!realpath(argv[1], source)) {
        perror(argv[1]);
        return 1;
    }
    delay_us = strtol(argv[3], NULL, 10) * 1000;
    log_fd = open(argv[4], O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    // fuse_main sees: the program, the mount point, then the FUSE options.
    char* args[64];
    int n = 0;
    args[n++] = argv[0];
    args[n++] = argv[2];
    for (int i = 5; i < argc && n < 63; ++i)
        args[n++] = argv[i];
    args[n] = NULL;
    return fuse_main(n, args, &operations, NULL);
}
