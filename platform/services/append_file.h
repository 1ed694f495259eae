// A file that several programs append lines to at once, such as a shared log: each
// line goes out in one write at the file's end, so that no two lines tear, and is on
// the disk before Append returns.
//
// It may be rotated while it is open. Moved away and made anew at its path (logrotate's
// default), or removed, it is left to whoever took it: the next line opens the path again
// (created when missing), so that no line goes into the moved file after the rotation.
// Copied and emptied in place (logrotate's copytruncate), the next line goes to its new
// end, as every line goes to the end.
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
    // Appends `line`, its line feed included, to the file now at the path, and waits until
    // it is on the disk.
    bool Append(const std::string& line, std::string& problem);

private:
    // Whether the open file is still the one at the path.
    bool StillAtPath() const;
    void Close();

    std::wstring path;
    std::intptr_t native = -1; // the system's descriptor or handle
};
