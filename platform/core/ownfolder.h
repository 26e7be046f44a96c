#pragma once

#include <cstddef>
#include <optional>
#include <string>

// A folder of the effective user's, held open, for files the program keeps up by itself (the
// desktop registration) rather than on the user's command. Below the base no part is reached
// through a symbolic link, and every folder, the base included, belongs to the effective user:
// root started with another user's environment writes nothing into that user's folders, and a
// link placed there never leads a write elsewhere.
class COwnFolder {
public:
    // base as it stands, its links followed where they belong to the effective user or to root
    // (the user's own layout, the system's), then each part of the relative path. With create, missing folders are made, those of the base too, below its
    // nearest existing folder, which must be the user's as well. None when any of that fails.
    static std::optional<COwnFolder> Open(const std::string& base, const std::string& relative, bool create);

    COwnFolder(COwnFolder&& other) noexcept;
    COwnFolder& operator=(COwnFolder&& other) noexcept;
    COwnFolder(const COwnFolder&) = delete;
    COwnFolder& operator=(const COwnFolder&) = delete;
    ~COwnFolder();

    // The whole regular file under name (a link is not followed) of at most maxBytes.
    std::optional<std::string> Read(const std::string& name, std::size_t maxBytes) const;
    // Whether anything is there under name, a dangling link included.
    bool Has(const std::string& name) const;
    // The bytes under name through the safe save, so a link there is replaced and never
    // followed, and a crash leaves the old file or the new one. Only a regular file or a link
    // is replaced; anything else under the name fails the write.
    bool Write(const std::string& name, const std::string& bytes) const;
    // The name itself, a link as a link.
    bool Remove(const std::string& name) const;

private:
    explicit COwnFolder(int fd) : m_fd(fd) {}
    int m_fd = -1;
};
