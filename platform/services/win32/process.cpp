// A child's standard input is a pipe that its parent keeps: closing it is the request to
// stop, which the child turns into SIGTERM. It also closes when the parent ends.
#include "../process.h"

#include "../../windows/win32_names/windows_names.h"
#include "../text.h"

#include <csignal>
#include <cstdio>
#include <mutex>
#include <thread>

namespace {

// Waits until the pipe has something, then gives up to 4096 bytes. False means the end, when no
// write end is open any more, or a failed read; `bytes` is then left as it was.
bool ReadFrom(HANDLE pipe, std::string& bytes) {
    char chunk[4096];
    DWORD read = 0;
    if (ReadFile(pipe, chunk, sizeof chunk, &read, nullptr) == FALSE || read == 0) {
        return false;
    }
    bytes.assign(chunk, read);
    return true;
}

// The command line as the C runtime takes it apart again.
std::wstring Quoted(const std::wstring& argument) {
    // Any white space is quoted, a line feed or a vertical tab in a device's serial number
    // too, whatever a parser takes for a separator.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\r\"") == std::wstring::npos) {
        return argument;
    }
    std::wstring quoted = L"\"";
    // Backslashes are counted and held back, because their meaning depends on what follows: before
    // a quote each must be doubled and the quote escaped, elsewhere they stand for themselves. One
    // backslash before a quote thus becomes three, then the quote.
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    // Backslashes at the end stand before the closing quote, so they are doubled or they would
    // escape it.
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

// Owns the process handle and the parent's three pipe ends. The read ends and the process handle
// stay open until destruction, so no read or wait may still be running then. A child blocks once a
// pipe it writes to is full, so both outputs need reading while it runs.
class WindowsChildProcess final : public ChildProcess {
public:
    WindowsChildProcess(HANDLE child, HANDLE input, HANDLE output, HANDLE errors)
        : process(child), inputWrite(input), outputRead(output), errorsRead(errors) {}
    ~WindowsChildProcess() override {
        // Only asks the child to stop; the destructor neither waits for it nor ends it.
        RequestStop();
        CloseHandle(outputRead);
        CloseHandle(errorsRead);
        CloseHandle(process);
    }
    WindowsChildProcess(const WindowsChildProcess&) = delete;
    WindowsChildProcess& operator=(const WindowsChildProcess&) = delete;

    bool ReadOutput(std::string& bytes) override { return ReadFrom(outputRead, bytes); }
    bool ReadErrors(std::string& bytes) override { return ReadFrom(errorsRead, bytes); }
    void RequestStop() override {
        // The lock and the null make a second request, even from another thread, do nothing
        // instead of closing the handle twice.
        std::lock_guard lock(mutex);
        if (inputWrite != nullptr) {
            CloseHandle(inputWrite);
            inputWrite = nullptr;
        }
    }
    // Wait() then returns 137 as the exit code.
    void Kill() override { TerminateProcess(process, 137); }
    int Wait() override {
        WaitForSingleObject(process, INFINITE);
        // Stays 255 if the system gives no exit code.
        DWORD code = 255;
        GetExitCodeProcess(process, &code);
        return static_cast<int>(code);
    }

private:
    std::mutex mutex;
    HANDLE process;
    HANDLE inputWrite;
    HANDLE outputRead;
    HANDLE errorsRead;
};

} // namespace

std::unique_ptr<ChildProcess> StartChildProcess(const std::wstring& program,
                                                const std::vector<std::wstring>& arguments,
                                                std::string& problem) {
    // Makes both ends of each pipe inheritable, which the child's ends must be.
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE pipes[3][2] = {}; // input, output, errors: read end, write end
    for (auto& pipe : pipes) {
        if (CreatePipe(&pipe[0], &pipe[1], &inherited, 0) == FALSE) {
            problem = "cannot make a pipe: error " + std::to_string(GetLastError());
            return nullptr;
        }
    }
    // The parent's ends stay with the parent.
    SetHandleInformation(pipes[0][1], HANDLE_FLAG_INHERIT, 0);
    // A child that inherited the write end of its own input would keep that pipe open, and closing
    // the parent's end would no longer reach it as a stop request.
    SetHandleInformation(pipes[1][0], HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(pipes[2][0], HANDLE_FLAG_INHERIT, 0);

    std::wstring commandLine;
    for (const std::wstring& argument : arguments) {
        // `program` is not added here, so the first of `arguments` is what the child sees as its
        // own name.
        commandLine += (commandLine.empty() ? L"" : L" ") + Quoted(argument);
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = pipes[0][0];
    startup.hStdOutput = pipes[1][1];
    startup.hStdError = pipes[2][1];
    PROCESS_INFORMATION started{};
    const BOOL ok = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                   CREATE_NO_WINDOW, nullptr, nullptr, &startup, &started);
    // Saved before the closes below, which may overwrite it.
    const DWORD error = GetLastError();
    // The child has its own copies by now. If the parent kept the write ends of output and errors,
    // its reads would never see the end after the child exits.
    CloseHandle(pipes[0][0]);
    CloseHandle(pipes[1][1]);
    CloseHandle(pipes[2][1]);
    if (ok == FALSE) {
        CloseHandle(pipes[0][1]);
        CloseHandle(pipes[1][0]);
        CloseHandle(pipes[2][0]);
        problem = NarrowForLocale(program) + ": cannot be started: error " + std::to_string(error);
        return nullptr;
    }
    CloseHandle(started.hThread);
    return std::make_unique<WindowsChildProcess>(started.hProcess, pipes[0][1], pipes[1][0],
                                                 pipes[2][0]);
}

// Reads standard input to its end on a thread of its own and throws the bytes away, so the program
// cannot use that input for anything else. The SIGTERM handler must be in place before this call,
// since the input may already be closed.
void ReceiveStopRequests() {
    std::thread([] {
        char byte;
        DWORD read = 0;
        while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &read, nullptr) != FALSE &&
               read > 0) {
        }
        std::raise(SIGTERM);
    }).detach();
}

std::wstring OwnProgramPath() {
    wchar_t path[32768];
    const DWORD length = GetModuleFileNameW(nullptr, path, sizeof path / sizeof path[0]);
    return std::wstring(path, length);
}

std::wstring SiblingProgramPath(const std::wstring& name) {
    const std::wstring own = OwnProgramPath();
    // Without a separator npos + 1 is 0 and the folder part is empty. C:\Apps\one.exe and the name
    // two give C:\Apps\two.exe.
    return own.substr(0, own.find_last_of(L"\\/") + 1) + name + L".exe";
}
