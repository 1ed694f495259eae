// A fresh folder on disk for one test, removed afterwards.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return root; }
    std::filesystem::path Write(const std::string& relative, const std::string& bytes) const;

private:
    std::filesystem::path root;
};

std::string ReadBytes(const std::filesystem::path& file);

// `path` as the loader's wide text names it, the way the loader reads a name it is given.
std::wstring WidePath(const std::filesystem::path& path);

// The names in `folder`, sorted.
std::vector<std::string> Entries(const std::filesystem::path& folder);
