/*
 * Maps whole files as shared memory, so that writes to a created mapping reach the file itself.
 * The object owns both descriptor and mapping from the moment it is built, and its destructor
 * releases them. Pointers from data() therefore hold only while some shared_ptr to the object
 * lives.
 */
#include "files/mappedfile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "files/fileopen.h"

std::shared_ptr<MappedFile> MappedFile::open(const std::string& path, std::string* why)
{
    int fd = openforreading(path, why);
    struct stat st;
    if (fd < 0)
        return nullptr;
    if (fstat(fd, &st) != 0) {
        *why = std::strerror(errno);
        close(fd);
        return nullptr;
    }
    std::shared_ptr<MappedFile> m(new MappedFile);
    m->fd_ = fd;
    m->size_ = static_cast<size_t>(st.st_size);
    // mmap refuses a length of zero, so an empty file succeeds with data() null and size() 0.
    if (m->size_ == 0)
        return m;
    void* at = mmap(nullptr, m->size_, PROT_READ, MAP_SHARED, fd, 0);
    if (at == MAP_FAILED) {
        *why = std::strerror(errno);
        // No close here: m already owns the descriptor, and its destructor closes it.
        return nullptr;
    }
    m->data_ = static_cast<uint8_t*>(at);
    return m;
}

std::shared_ptr<MappedFile> MappedFile::create(const std::string& path, size_t size, std::string* why)
{
    // The leading :: reaches the system call, which the class's own open would otherwise hide.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        *why = std::strerror(errno);
        return nullptr;
    }
    std::shared_ptr<MappedFile> m(new MappedFile);
    m->fd_ = fd;
    m->size_ = size;
    // The blocks are given now, so that a full disk fails here and not as
    // a fault on some later write to the mapping.
    int failure = posix_fallocate(fd, 0, static_cast<off_t>(size));
    // posix_fallocate returns its error number and does not set errno.
    if (failure != 0) {
        *why = std::strerror(failure);
        return nullptr;
    }
    if (size == 0)
        return m;
    void* at = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (at == MAP_FAILED) {
        *why = std::strerror(errno);
        return nullptr;
    }
    m->data_ = static_cast<uint8_t*>(at);
    return m;
}

MappedFile::~MappedFile()
{
    if (data_)
        munmap(data_, size_);
    if (fd_ >= 0)
        close(fd_);
}

bool MappedFile::sync(std::string* why)
{
    // msync hands over the changed pages first, then fsync waits for the file's data and metadata.
    if ((data_ && msync(data_, size_, MS_SYNC) != 0) || fsync(fd_) != 0) {
        *why = std::strerror(errno);
        return false;
    }
    return true;
}

int64_t freebytes(const std::string& path)
{
    struct statvfs s;
    if (statvfs(path.c_str(), &s) != 0)
        return -1;
    // f_bavail counts in units of f_frsize: 1000 blocks of 4096 give 4096000 bytes.
    return static_cast<int64_t>(s.f_bavail) * static_cast<int64_t>(s.f_frsize);
}
