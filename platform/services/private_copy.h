// A read-only copy of a file's bytes in a folder of the program's own, under the system's
// folder for temporary files: a program that must send exactly what it read, however
// often and for however long, sends from here, whatever happens to the original.
// The copy and its folder go with the object.
#pragma once

#include <string>

class PrivateCopy {
public:
    // Writes `bytes` to a file named `name` (a file name, no folders) in a new folder
    // that only this user may enter; the file is then made read-only. When that fails,
    // Failure() says why and nothing is left behind.
    PrivateCopy(const std::wstring& name, const std::string& bytes);
    ~PrivateCopy();
    PrivateCopy(const PrivateCopy&) = delete;
    PrivateCopy& operator=(const PrivateCopy&) = delete;

    // The copy's full path; empty when it could not be written.
    const std::wstring& Path() const { return path; }
    // Why the copy could not be written, in the system's words; empty when it was.
    const std::wstring& Failure() const { return failure; }

private:
    void Remove();

    std::wstring folder;
    std::wstring path;
    std::wstring failure;
};
