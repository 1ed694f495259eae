// Writes a block copy beside its target and puts it in place only when complete, so
// that a failed or partial scan never leaves a damaged copy where a good one stood.
#pragma once

#include <filesystem>
#include <fstream>

class BlockCopyWriter {
public:
    explicit BlockCopyWriter(const std::filesystem::path& target);
    ~BlockCopyWriter();
    BlockCopyWriter(const BlockCopyWriter&) = delete;
    BlockCopyWriter& operator=(const BlockCopyWriter&) = delete;

    void Write(const char* bytes, std::size_t count);
    // Replaces the target with what was written; false (and no trace left) on failure.
    bool Commit();
    // Removes what was written; the target stays as it was.
    void Discard();

private:
    std::filesystem::path target;
    std::filesystem::path temporary;
    std::ofstream out;
    bool finished = false;
};
