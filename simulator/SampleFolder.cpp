/*
 * Keeps the folder's path under a mutex, empty while there is nothing to remove, so Remove can run
 * twice.
 */
#include "SampleFolder.h"

#include <random>

bool SampleFolder::CopyFrom(const std::filesystem::path& samples, const std::string& demo) {
    std::error_code error;
    const auto name = demo + "-" + std::to_string(std::random_device{}());
    const std::filesystem::path created = std::filesystem::temp_directory_path(error) / name;
    // A folder that already exists also gives false here, so Remove never deletes one made
    // elsewhere.
    if (error || !std::filesystem::create_directory(created, error)) {
        return false;
    }
    {
        // The signal thread may remove the folder at any moment.
        std::lock_guard lock(mutex);
        folder = created;
    }
    // Path locks the mutex itself, so the lock above must have ended.
    std::filesystem::copy(samples, Path(), error);
    return !error;
}

std::filesystem::path SampleFolder::Path() {
    std::lock_guard lock(mutex);
    return folder / "samples";
}

void SampleFolder::Remove() {
    std::lock_guard lock(mutex);
    std::error_code ignored;
    if (!folder.empty()) {
        std::filesystem::remove_all(folder, ignored);
        folder.clear();
    }
}
