/*
 * Opens one file of a folder in two stages and hands it over as a FolderFile. pathHandle first
 * gets an O_PATH descriptor, through which no contents can be read, and open checks type and size
 * on it with fstat. Then the same file is opened for reading through /proc/self/fd and compared
 * once more. Descriptor closes what was opened on the early returns; on success release passes the
 * reading descriptor to the FolderFile, which closes it in its destructor.
 */
#include "Orvane/transfer/FolderFile.h"

#include "Orvane/base/Paths.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

namespace orvane::transfer {

namespace fs = std::filesystem;

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) { }
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

FolderFileError failure(FolderFileError::Kind kind, const std::string& name, std::string_view what)
{
    return {kind, fmt::format("\"{}\" {}", name, what)};
}

// openat2 answers EXDEV when the path would leave the folder and ELOOP for a magic link or too
// many links, so both count as leading outside. A failure to open the folder itself is reported
// here too, under the file's name.
FolderFileError openFailure(const std::string& name, int code)
{
    switch (code) {
    case ENOENT:
    case ENOTDIR:
        return failure(FolderFileError::Kind::missing, name, "is missing.");
    case EXDEV:
    case ELOOP:
        return failure(FolderFileError::Kind::outside, name, "leads outside the export folder.");
    default:
        return failure(FolderFileError::Kind::unreadable, name,
                       fmt::format("could not be opened: {}.", std::strerror(code)));
    }
}

// A handle on the file that reads nothing and opens no device: inside the folder by the
// kernel's own resolution where it has one, else by resolveInside and no link at the end.
std::expected<int, FolderFileError> pathHandle(const fs::path& folder, const fs::path& relative,
                                               const std::string& name)
{
    auto inside = resolveInside(folder, relative.string());
    if (!inside)
        return std::unexpected(failure(FolderFileError::Kind::outside, name, "leads outside the export folder."));
    const Descriptor dir(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0)
        return std::unexpected(openFailure(name, errno));
    open_how how{};
    how.flags = O_PATH | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, dir.get(), relative.c_str(), &how, sizeof how);
    if (fd >= 0)
        return static_cast<int>(fd);
    // ENOSYS means the kernel has no openat2. With another error the kernel has judged the path,
    // and falling back would go round its answer.
    if (errno != ENOSYS)
        return std::unexpected(openFailure(name, errno));
    // With O_PATH, O_NOFOLLOW opens a link at the end as the link itself instead of failing; open
    // then sees S_ISLNK and refuses it.
    const int plain = ::open(inside->c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (plain < 0)
        return std::unexpected(openFailure(name, errno));
    return plain;
}

} // namespace

std::expected<FolderFile, FolderFileError> FolderFile::open(const fs::path& folder, const fs::path& relative,
                                                            std::uintmax_t maxBytes)
{
    const std::string name = relative.filename().string();
    auto handle = pathHandle(folder, relative, name);
    if (!handle)
        return std::unexpected(handle.error());
    const Descriptor path(*handle);
    struct stat st { };
    if (::fstat(path.get(), &st) != 0)
        return std::unexpected(openFailure(name, errno));
    if (S_ISLNK(st.st_mode))
        return std::unexpected(failure(FolderFileError::Kind::outside, name, "is a link, which is not followed."));
    if (!S_ISREG(st.st_mode))
        return std::unexpected(failure(FolderFileError::Kind::notRegular, name,
                                       "is not a regular file (a folder, pipe, socket or device)."));
    // A file of exactly maxBytes is accepted. The message divides down to whole units, so 16777216
    // reads as 16 MB.
    if (static_cast<std::uintmax_t>(st.st_size) > maxBytes)
        return std::unexpected(
            failure(FolderFileError::Kind::tooLarge, name,
                    fmt::format("is larger than {} MB, the most a file may have here.", maxBytes / (1024 * 1024))));
    // Opened for reading through the handle: the very file checked above, whatever has
    // happened to its name since. Non-blocking all the same, in case it was never a file.
    Descriptor file(
        ::open(fmt::format("/proc/self/fd/{}", path.get()).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0)
        return std::unexpected(openFailure(name, errno));
    struct stat opened { };
    if (::fstat(file.get(), &opened) != 0 || opened.st_ino != st.st_ino || opened.st_dev != st.st_dev)
        return std::unexpected(failure(FolderFileError::Kind::unreadable, name, "changed while it was opened."));
    return FolderFile(file.release(), static_cast<std::uintmax_t>(st.st_size), name);
}

// The source is left with -1, so its destructor doesn't close the descriptor that now belongs
// here.
FolderFile::FolderFile(FolderFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_), name_(std::move(other.name_))
{
}

FolderFile& FolderFile::operator=(FolderFile&& other) noexcept
{
    // Without this test a self-move would close the descriptor and then keep its number.
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        size_ = other.size_;
        name_ = std::move(other.name_);
    }
    return *this;
}

FolderFile::~FolderFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

fs::path FolderFile::descriptorPath() const
{
    return fmt::format("/proc/self/fd/{}", fd_);
}

// Reads at explicit offsets with pread, so the descriptor's own position isn't used and a second
// call starts at 0 again. The buffer has the size measured at opening: bytes added since are left
// out, and the limit checked then still bounds the memory taken.
std::expected<std::string, std::string> FolderFile::readAll() const
{
    std::string bytes(size_, '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pread(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        // A signal interrupted the read before data came; the same offset is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::unexpected(fmt::format("\"{}\" could not be read: {}.", name_, std::strerror(errno)));
        if (n == 0)
            break; // shorter than when it was opened
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    return bytes;
}

} // namespace orvane::transfer
