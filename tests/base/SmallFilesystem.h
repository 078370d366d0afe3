#pragma once
// A real file system that runs full: a tmpfs of a few pages mounted on a temporary folder for
// the life of the object (tests run as root here). Where mounting is not permitted, `why`
// says so and the test skips.

#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

namespace orvane::test {

class SmallFilesystem {
public:
    explicit SmallFilesystem(std::size_t bytes = 256 * 1024)
    {
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        if (::mount("tmpfs", dir_.path().toUtf8().constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
            why_ = std::string("a tmpfs cannot be mounted here (") + std::strerror(errno) + ")";
    }
    ~SmallFilesystem()
    {
        if (why_.empty())
            ::umount2(dir_.path().toUtf8().constData(), MNT_DETACH);
    }
    SmallFilesystem(const SmallFilesystem&) = delete;
    SmallFilesystem& operator=(const SmallFilesystem&) = delete;

    // Empty when mounted.
    const std::string& why() const { return why_; }
    std::filesystem::path path() const { return dir_.path().toStdString(); }

    // Takes every free byte with a filler file; true once a write was refused for want of space.
    bool fill()
    {
        const std::string filler = (path() / "filler").string();
        const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const std::string block(4096, 'f');
        bool full = false;
        for (;;) {
            const ssize_t n = ::write(fd, block.data(), block.size());
            if (n < 0) {
                full = errno == ENOSPC;
                break;
            }
        }
        ::close(fd);
        return full;
    }

    // Remounts it read-only: every write is refused.
    bool makeReadOnly()
    {
        return ::mount("tmpfs", dir_.path().toUtf8().constData(), "tmpfs",
                       MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
    }

private:
    QTemporaryDir dir_;
    std::string why_;
};

} // namespace orvane::test
