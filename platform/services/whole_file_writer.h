// Writing a file whole: what is written goes to an unnamed file beside the target and
// takes the target's place only when complete, so that a failed or interrupted write
// never leaves a damaged file, or a stray temporary, where a good one stood.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class WholeFileWriter {
public:
    // Prepares to replace `target`. A target that is a symbolic link is replaced where
    // the link points (the link stays); one that exists must be a regular file the
    // user may write, and its replacement keeps its permissions. When the target
    // cannot be replaced, Failure() says why and nothing is written.
    // Not `durable`: the new bytes are not pressed to the disk before they take the
    // target's place, for a file remade at every change that need not outlive a power
    // loss; readers still see the old file whole or the new one whole, never a mix.
    explicit WholeFileWriter(const std::wstring& target, bool durable = true);
    ~WholeFileWriter();
    WholeFileWriter(const WholeFileWriter&) = delete;
    WholeFileWriter& operator=(const WholeFileWriter&) = delete;

    void Write(const char* bytes, std::size_t count);
    // Puts what was written in the target's place; false, with Failure() set, when it
    // could not, and then the target is as it was and no trace is left.
    bool Commit();
    // Drops what was written; the target stays as it was.
    void Discard();

    // Why the target was not (or cannot be) replaced, naming the file; empty while
    // nothing has failed.
    const std::wstring& Failure() const { return failure; }

private:
    // Writes what is pending, in as many of the side's writes as it takes.
    bool Flush();
    // Each side's own: whether the temporary is open, and one write to it of at most
    // `count` bytes: the bytes written, or 0 after a failure, which Failure() then names.
    bool IsOpen() const;
    std::size_t WriteSome(const char* bytes, std::size_t count);
#if defined(_WIN32)
    void Fail(const std::wstring& reason);
    void FailWithError(unsigned long error);

    std::wstring target;    // the file to replace
    std::wstring temporary; // the temporary beside it, while it is being written
    void* file = nullptr;   // the temporary, open for writing
    bool targetExists = false;
#else
    void Fail(const std::string& name, const std::wstring& reason);
    void FailWithErrno(const std::string& name, int error);

    std::string target;    // the file to replace, links followed
    std::string temporary; // the temporary's name, when the file system has no unnamed files
    int fd = -1;
    bool targetExists = false;
    unsigned existingMode = 0;
    unsigned existingOwner = 0;
    unsigned existingGroup = 0;
#endif
    std::vector<char> pending;
    std::wstring failure;
    bool durable = true;
};
