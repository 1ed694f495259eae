// A copy of the sample firmware files, `samples/` in a fresh temporary folder named for
// the demo, so that the block copy that reading a file writes beside it has somewhere to
// go even when the samples are installed read-only. Both demos use one. Removed when the
// object is destroyed ("Exit" ends with exit(0), which runs the destructors of static
// objects), and by Remove, which the end signals' handler calls.
#pragma once

#include <filesystem>
#include <mutex>
#include <string>

class SampleFolder {
public:
    // `demo` names the temporary folder, such as "qvx-bootloader-demo".
    bool CopyFrom(const std::filesystem::path& samples, const std::string& demo);
    // The copy's `samples` folder.
    std::filesystem::path Path();
    void Remove();
    ~SampleFolder() { Remove(); }

private:
    std::mutex mutex;
    std::filesystem::path folder;
};
