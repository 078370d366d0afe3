#pragma once
// A file of an export folder, opened for reading only when it is safe to read: a regular file
// (never a pipe, socket, device or folder, so no read can block for good), reached without
// leaving the folder (no "..", no link that leads out), and not larger than a limit. The checks
// are made on the opened file itself, so swapping the file between a check and the read
// changes nothing. Any thread; one owner at a time.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

namespace orvane::transfer {

struct FolderFileError {
    enum class Kind {
        missing,    // nothing of that name
        outside,    // the name or a link on the way leads outside the folder
        notRegular, // a pipe, socket, device or folder
        tooLarge,   // over the limit
        unreadable, // any other failure to open or read
    };
    Kind kind = Kind::unreadable;
    std::string description; // "… is larger than 1024 MB, the most a file may have here."
};

class FolderFile {
public:
    // `relative` must be a relative path inside `folder`.
    static std::expected<FolderFile, FolderFileError>
    open(const std::filesystem::path& folder, const std::filesystem::path& relative, std::uintmax_t maxBytes);

    FolderFile(FolderFile&& other) noexcept;
    FolderFile& operator=(FolderFile&& other) noexcept;
    FolderFile(const FolderFile&) = delete;
    FolderFile& operator=(const FolderFile&) = delete;
    ~FolderFile();

    std::uintmax_t size() const { return size_; }
    // A path that opens this very file (through the process's open descriptor), for readers
    // that take a path; valid while this object lives.
    std::filesystem::path descriptorPath() const;
    // The whole file.
    std::expected<std::string, std::string> readAll() const;

private:
    FolderFile(int fd, std::uintmax_t size, std::string name) : fd_(fd), size_(size), name_(std::move(name)) { }

    int fd_ = -1;
    std::uintmax_t size_ = 0;
    std::string name_;
};

} // namespace orvane::transfer
