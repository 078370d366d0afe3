#include "Orvane/base/FileIO.h"

#include <QFile>

#include <fmt/format.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane {

namespace {

std::atomic<std::uint64_t> temporaryCounter{0};

std::string errnoText(int code)
{
    return std::strerror(code);
}

// Writes everything or reports why not; short writes continue, interruptions retry.
bool writeAll(int fd, std::string_view bytes, int& error)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        if (n == 0) {
            error = ENOSPC;
            return false;
        }
        bytes.remove_prefix(std::size_t(n));
    }
    return true;
}

// Creates the file (never an existing one, never through a link), writes every byte, syncs it
// to the disk and closes it; on any failure removes it again. 0, or the errno of the failure.
int createAndWrite(const std::filesystem::path& file, std::string_view bytes, FileAccess access)
{
    // A shared file is created the ordinary way, so the user's umask applies.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                          access == FileAccess::ownerOnly ? 0600 : 0666);
    if (fd < 0)
        return errno;
    int error = 0;
    // The data must be on the disk before it counts as written: a full disk or a failing
    // device may show only when it is synced.
    if (writeAll(fd, bytes, error) && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0)
        ::unlink(file.c_str());
    return error;
}

// Where a write to `file` lands: a symbolic link is followed to the name it holds, whether or
// not a file of that name exists yet; a chain of links to its end.
std::expected<std::filesystem::path, std::string> followLinks(std::filesystem::path file)
{
    namespace fs = std::filesystem;
    constexpr int kMostLinks = 40; // as the kernel allows on one path
    for (int hops = 0; hops <= kMostLinks; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(file, ec)))
            return file;
        const fs::path next = fs::read_symlink(file, ec);
        if (ec)
            return std::unexpected(ec.message());
        file = next.is_absolute() ? next : file.parent_path() / next;
    }
    return std::unexpected(errnoText(ELOOP));
}

} // namespace

std::expected<std::string, std::string> readWholeFile(const std::filesystem::path& file)
{
    QFile f(QString::fromStdString(file.string()));
    if (!f.open(QIODevice::ReadOnly))
        return std::unexpected(f.errorString().toStdString());
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return std::unexpected(f.errorString().toStdString());
    return bytes.toStdString();
}

std::expected<void, std::string> writeNewFile(const std::filesystem::path& file, std::string_view bytes,
                                              FileAccess access)
{
    if (const int error = createAndWrite(file, bytes, access); error != 0)
        return std::unexpected(errnoText(error));
    return {};
}

std::expected<void, std::string> writeFileAtomically(const std::filesystem::path& file, std::string_view bytes,
                                                     FileAccess access)
{
    namespace fs = std::filesystem;
    auto followed = followLinks(file);
    if (!followed)
        return std::unexpected(followed.error());
    const fs::path target = std::move(*followed);
    std::error_code ec;
    if (target.has_parent_path())
        fs::create_directories(target.parent_path(), ec);
    if (ec)
        return std::unexpected(ec.message());

    // The temporary file takes the name of no other: a name in use is passed over.
    std::string temporary;
    int error = EEXIST;
    for (int attempt = 0; error == EEXIST && attempt < 100; ++attempt) {
        temporary = fmt::format("{}.{}-{}.tmp", target.string(), ::getpid(), ++temporaryCounter);
        error = createAndWrite(temporary, bytes, access);
    }
    if (error != 0)
        return std::unexpected(errnoText(error));
    // A shared file keeps the permissions the old one had.
    struct stat existing { };
    if (access == FileAccess::shared && ::stat(target.c_str(), &existing) == 0 &&
        ::chmod(temporary.c_str(), existing.st_mode & 07777) != 0)
        error = errno;
    if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        return std::unexpected(errnoText(error));
    }
    // The rename reaches the disk with the folder. The new file is in place either way, so a
    // folder that cannot be synced (some file systems refuse) is no failure of the write.
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    if (const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
    return {};
}

} // namespace orvane
