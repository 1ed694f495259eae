/*
 * Makes a uniquely named folder under the system's temporary directory and deletes it with its
 * contents when the object goes. The free functions read back what a test left there, as raw bytes
 * or as sorted names.
 */
#include "TempDir.h"

#include "../../platform/services/text.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "loader-test-XXXXXX").string();
    // mkdtemp puts the real name over the six X's in the string's own buffer, so root can be set
    // only afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    root = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Without the owner's rights the folder's entries could not be listed or removed. Failures go
    // to ec rather than being thrown out of the destructor.
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root, ec);
}

fs::path TempDir::Write(const std::string& relative, const std::string& bytes) const {
    const fs::path file = root / relative;
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file;
}

std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> Entries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // directory_iterator promises no order.
    std::sort(names.begin(), names.end());
    return names;
}

std::wstring WidePath(const fs::path& path) {
    return WidenAnsi(path.string());
}
