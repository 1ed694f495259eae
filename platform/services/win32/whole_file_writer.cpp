// The copy is written to a hidden temporary beside the target and moved over it only
// when whole (MoveFileExW with MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH), so
// that a failed or interrupted write never leaves a damaged file where a good one stood.
// The temporary is hidden while it is partial.
#include "../whole_file_writer.h"

#include "../../windows/win32_names/windows_names.h"
#include "../escaped_text.h"
#include "system_error_text.h"

#include <cstdio>
#include <random>

namespace {

std::wstring FolderOf(const std::wstring& name) {
    const std::size_t separator = name.find_last_of(L"\\/");
    if (separator == std::wstring::npos) {
        return L".";
    }
    return name.substr(0, separator == 0 ? 1 : separator);
}

std::wstring TemporaryNameIn(const std::wstring& folder) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    wchar_t tag[40];
    std::swprintf(tag, sizeof tag / sizeof tag[0], L".%016llx.partial",
                  static_cast<unsigned long long>(random()));
    return folder + L"\\" + tag;
}

} // namespace

WholeFileWriter::WholeFileWriter(const std::wstring& targetPath, bool durableBytes)
    : target(targetPath), durable(durableBytes) {
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            Fail(L"is a folder");
            return;
        }
        if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) {
            Fail(L"is not a regular file");
            return;
        }
        // The system refuses to replace a read-only file, whoever asks (a Linux root
        // under Wine would not be refused, so it is asked here).
        if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
            Fail(L"is read-only");
            return;
        }
        // Ask whether this user may write it, as opening it would; nothing is truncated
        // by asking.
        const HANDLE probe = CreateFileW(target.c_str(), GENERIC_WRITE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (probe == INVALID_HANDLE_VALUE) {
            FailWithError(GetLastError());
            return;
        }
        CloseHandle(probe);
        targetExists = true;
    } else if (const DWORD error = GetLastError();
               error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
        FailWithError(error);
        return;
    }

    const std::wstring folder = FolderOf(target);
    for (int attempt = 0; attempt < 8 && file == nullptr; ++attempt) {
        temporary = TemporaryNameIn(folder);
        const HANDLE created = CreateFileW(temporary.c_str(), GENERIC_WRITE | DELETE, 0, nullptr,
                                           CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (created != INVALID_HANDLE_VALUE) {
            file = created;
            break;
        }
        if (const DWORD error = GetLastError(); error != ERROR_FILE_EXISTS) {
            temporary.clear();
            FailWithError(error); // the folder refuses a new file
            return;
        }
    }
    if (file == nullptr) {
        temporary.clear();
        FailWithError(ERROR_FILE_EXISTS);
        return;
    }
}

bool WholeFileWriter::IsOpen() const {
    return file != nullptr;
}

std::size_t WholeFileWriter::WriteSome(const char* bytes, std::size_t count) {
    // One WriteFile takes at most a DWORD's worth; a gigabyte at a time is plenty.
    const DWORD chunk = count > 0x40000000 ? 0x40000000 : static_cast<DWORD>(count);
    DWORD written = 0;
    if (WriteFile(file, bytes, chunk, &written, nullptr) == FALSE || written == 0) {
        FailWithError(written == 0 ? ERROR_DISK_FULL : GetLastError());
        return 0;
    }
    return written;
}

bool WholeFileWriter::Commit() {
    if (file == nullptr || !Flush()) {
        return false;
    }
    if (durable && FlushFileBuffers(file) == FALSE) {
        FailWithError(GetLastError());
        Discard();
        return false;
    }
    CloseHandle(file);
    file = nullptr;
    // The copy takes the attributes a new file would have; it is hidden only while partial.
    SetFileAttributesW(temporary.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (MoveFileExW(temporary.c_str(), target.c_str(),
                    MOVEFILE_REPLACE_EXISTING | (durable ? MOVEFILE_WRITE_THROUGH : 0)) == FALSE) {
        FailWithError(GetLastError());
        Discard();
        return false;
    }
    temporary.clear();
    Discard();
    return true;
}

void WholeFileWriter::Discard() {
    if (file != nullptr) {
        CloseHandle(file);
        file = nullptr;
    }
    if (!temporary.empty()) {
        DeleteFileW(temporary.c_str());
        temporary.clear();
    }
    pending.clear();
}

void WholeFileWriter::Fail(const std::wstring& reason) {
    if (failure.empty()) {
        // The name came from whoever sent the file: a message shows it escaped.
        failure = EscapeControls(target) + L": " + reason;
    }
}

void WholeFileWriter::FailWithError(unsigned long error) {
    Fail(SystemErrorText(error));
}
