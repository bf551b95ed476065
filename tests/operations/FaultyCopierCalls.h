#pragma once

// The copier's call layer with faults the operations tests inject: a read that fails, bytes
// altered on their way to the disk, flushes that fail.

#include "operations/ChunkedCopier.h"

#include <QtCore/QByteArray>

#include <cerrno>
#include <sys/stat.h>

namespace wf::test {

/// A call layer that fails or alters what the tests name; everything else goes to the system.
class FaultyCalls : public ChunkedCopier::Calls
{
public:
    FaultyCalls() { setShared(this); }
    ~FaultyCalls() override { setShared(nullptr); }

    int failReadNumber = 0;  ///< the n-th read fails with EIO (1-based); 0 never
    bool kernelCopy = true;  ///< false: copy_file_range is refused, so the bytes go by read/write
    bool flipAByte = false;  ///< the first write has one byte changed on its way to the disk
    int flipWriteNumber = 0; ///< the n-th write (1-based) has one byte changed; 0 never
    int fsyncError = 0;
    int syncfsError = 0;
    ino_t unreadableInode = 0; ///< reads and kernel copies of this file fail with EIO; 0 none
    int folderFlushError = 0;  ///< fsync of a folder fails with this errno; 0 never

    ssize_t read(int fd, void *buffer, std::size_t size) override
    {
        if (++m_reads == failReadNumber || isUnreadable(fd)) {
            errno = EIO;
            return -1;
        }
        return Calls::read(fd, buffer, size);
    }
    ssize_t write(int fd, const void *buffer, std::size_t size) override
    {
        const int number = ++m_writes;
        if (size > 0 && (flipAByte || number == flipWriteNumber)) {
            flipAByte = false;
            QByteArray changed(static_cast<const char *>(buffer), qsizetype(size));
            changed[0] = char(changed[0] ^ 0x55);
            return Calls::write(fd, changed.constData(), size);
        }
        return Calls::write(fd, buffer, size);
    }
    ssize_t copyFileRange(int from, int to, std::size_t size) override
    {
        if (!kernelCopy) {
            errno = EXDEV;
            return -1;
        }
        if (isUnreadable(from)) {
            errno = EIO;
            return -1;
        }
        return Calls::copyFileRange(from, to, size);
    }
    int fsync(int fd) override
    {
        struct stat status {};
        if (folderFlushError && ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
            errno = folderFlushError;
            return -1;
        }
        if (fsyncError) {
            errno = fsyncError;
            return -1;
        }
        return Calls::fsync(fd);
    }
    int syncfs(int fd) override
    {
        if (syncfsError) {
            errno = syncfsError;
            return -1;
        }
        return Calls::syncfs(fd);
    }

private:
    bool isUnreadable(int fd) const
    {
        struct stat status {};
        return unreadableInode != 0 && ::fstat(fd, &status) == 0 && status.st_ino == unreadableInode;
    }

    int m_reads = 0;
    int m_writes = 0;
};

} // namespace wf::test
