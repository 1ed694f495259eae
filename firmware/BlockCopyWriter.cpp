/*
 * Collects the copy in a temporary file and renames it over the target at Commit. A successful
 * Commit or any Discard sets finished, after which neither touches the files again; the destructor
 * discards what was not committed.
 */
#include "BlockCopyWriter.h"

#include <random>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Placed in the target's own directory, so that the rename need not cross file systems. "copy.bin"
// becomes ".copy.bin.", then random digits, then ".partial".
fs::path TemporaryNameBeside(const fs::path& target) {
    std::random_device random;
    const auto tag = std::to_string(random()) + std::to_string(random());
    fs::path name = target.filename();
    name += ".";
    name += tag;
    name += ".partial";
    return target.parent_path() / ("." + name.string());
}

} // namespace

BlockCopyWriter::BlockCopyWriter(const fs::path& targetPath)
    : target(targetPath), temporary(TemporaryNameBeside(targetPath)) {
    out.open(temporary, std::ios::binary | std::ios::trunc);
}

BlockCopyWriter::~BlockCopyWriter() {
    Discard();
}

void BlockCopyWriter::Write(const char* bytes, std::size_t count) {
    if (out.is_open()) {
        out.write(bytes, static_cast<std::streamsize>(count));
    }
}

bool BlockCopyWriter::Commit() {
    if (finished || !out.is_open()) {
        return false;
    }
    // Closing flushes the last bytes, so a full disk may show only here. An earlier failed write
    // still counts, because close does not clear the stream's failure state.
    out.close();
    if (out.fail()) {
        Discard();
        return false;
    }
    std::error_code ec;
    fs::rename(temporary, target, ec);
    if (ec) {
        Discard();
        return false;
    }
    finished = true;
    return true;
}

void BlockCopyWriter::Discard() {
    if (finished) {
        return;
    }
    finished = true;
    // Closed before the removal, since Windows does not normally delete a file that is still open.
    if (out.is_open()) {
        out.close();
    }
    std::error_code ec;
    fs::remove(temporary, ec);
}
