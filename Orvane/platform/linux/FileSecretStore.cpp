/*
 * Keeps each secret in a file of its own under one folder. Both directions first turn the service
 * name into a path, and a name that gives none ends the call before any file is touched. Reading
 * judges the file and takes its bytes through the same open descriptor, so both concern the same
 * file even if the path is replaced meanwhile. Storing restricts the folder before it hands the
 * bytes to the atomic writer.
 */
#include "Orvane/platform/linux/FileSecretStore.h"

#include "Orvane/base/FileIO.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane {

namespace {
// Call right after the failed system call: the text comes from errno, which a later call may
// overwrite.
std::string failure(std::string_view what)
{
    return std::string(what) + ": " + std::strerror(errno);
}
} // namespace

FileSecretStore::FileSecretStore(std::filesystem::path folder) : folder_(std::move(folder))
{
}

std::optional<std::filesystem::path> FileSecretStore::fileOf(std::string_view service) const
{
    // A leading dot would let "." and ".." through the character check below, and those name
    // folders.
    if (service.empty() || service.front() == '.')
        return std::nullopt;
    for (char c : service)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-'))
            return std::nullopt;
    return folder_ / std::string(service);
}

std::optional<std::vector<std::uint8_t>> FileSecretStore::read(std::string_view service)
{
    auto path = fileOf(service);
    if (!path)
        return std::nullopt;
    // O_NOFOLLOW makes the open fail when the file itself is a symbolic link, which then reads as
    // no secret.
    const int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return std::nullopt;
    struct stat info { };
    std::vector<std::uint8_t> data;
    // A file others can read, or one too large for a secret, is not trusted.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 077) == 0 && info.st_size <= 4096) {
        data.resize(std::size_t(info.st_size));
        std::size_t got = 0;
        // One read may return fewer bytes than asked, so the loop continues from what has arrived.
        while (got < data.size()) {
            const ssize_t n = ::read(fd, data.data() + got, data.size() - got);
            if (n <= 0)
                break;
            got += std::size_t(n);
        }
        data.resize(got);
    } else {
        ::close(fd);
        return std::nullopt;
    }
    ::close(fd);
    return data;
}

std::expected<void, std::string> FileSecretStore::store(std::string_view service, std::span<const std::uint8_t> data)
{
    auto path = fileOf(service);
    if (!path)
        return std::unexpected("Secret name not allowed");
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    if (ec)
        return std::unexpected("Couldn't make the secrets folder: " + ec.message());
    // Set on every store, because create_directories leaves the mode of an existing folder as it
    // was.
    if (::chmod(folder_.c_str(), 0700) != 0)
        return std::unexpected(failure("Couldn't protect the secrets folder"));
    const std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
    if (auto written = writeFileAtomically(*path, bytes, FileAccess::ownerOnly); !written)
        return std::unexpected("Couldn't write the secret: " + written.error());
    return {};
}

} // namespace orvane
