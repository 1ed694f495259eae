// A file that several programs append lines to at once, such as a shared log: each
// line goes out in one write at the file's end, so that no two lines tear, and is on
// the disk before Append returns.
#pragma once

#include <cstdint>
#include <string>

class AppendFile {
public:
    AppendFile() = default;
    ~AppendFile();
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    // Opens `path` (created when missing) for appending; false with `problem` set.
    bool Open(const std::wstring& path, std::string& problem);
    bool IsOpen() const;
    // Appends `line`, its line feed included, and waits until it is on the disk.
    bool Append(const std::string& line, std::string& problem);

private:
    std::intptr_t native = -1; // the system's descriptor or handle
};
