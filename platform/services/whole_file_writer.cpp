#include "whole_file_writer.h"

namespace {

// Written out in pieces of this size: a large file never waits whole in memory.
constexpr std::size_t FlushBytes = 64 * 1024;

} // namespace

WholeFileWriter::~WholeFileWriter() {
    Discard();
}

void WholeFileWriter::Write(const char* bytes, std::size_t count) {
    if (!IsOpen()) {
        return;
    }
    pending.insert(pending.end(), bytes, bytes + count);
    if (pending.size() >= FlushBytes) {
        Flush();
    }
}

bool WholeFileWriter::Flush() {
    std::size_t done = 0;
    while (done < pending.size()) {
        const std::size_t written = WriteSome(pending.data() + done, pending.size() - done);
        if (written == 0) {
            Discard();
            return false;
        }
        done += written;
    }
    pending.clear();
    return true;
}
