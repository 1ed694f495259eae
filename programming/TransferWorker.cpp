#include "TransferWorker.h"

#include "../firmware/FirmwareRecords.h"
#include "../platform/services/escaped_text.h"
#include "../platform/services/text.h"
#include "../platform/windows/debug_output.h"
#include "../state/LoaderState.h"
#include "PortChannel.h"
#include "ReportFailure.h"

#include <cstring>
#include <exception>
#include <fstream>

namespace {

constexpr std::size_t RecordBufferLength = 256;
// The port is closed after every this many records, and opened again for the next one.
constexpr std::uint32_t RecordsBetweenReopens = 4096;

// The worker's view of the shared state: once its transfer is no longer the current
// one, it reads as stopped and its writes go nowhere.
class SharedState {
public:
    explicit SharedState(std::uint32_t number) : transfer(number) {}
    bool Current() const { return loaderState.TransferNumber.load() == transfer; }
    bool Active() const { return Current() && loaderState.TransferActive.load(); }
    void CountRecord() const {
        if (Current()) {
            loaderState.LinesSent.store(loaderState.LinesSent.load() + 1);
        }
    }
    void End(TransferOutcome outcome, bool clearActive) const {
        if (Current()) {
            loaderState.LastOutcome.store(outcome);
            if (clearActive) {
                loaderState.TransferActive.store(false);
            }
        }
    }

private:
    std::uint32_t transfer;
};

class RecordSource {
public:
    explicit RecordSource(const std::wstring& path) : lineFile(IsLineFile(path)) {
        file.Open(path);
    }
    // Reads the next record into `record` (NUL-terminated) and gives its length.
    bool Read(char* record, std::size_t& length) {
        if (!file.IsOpen()) {
            return false;
        }
        if (lineFile) {
            if (ReadLineRecord(file, record) != LineRead::Record) {
                return false;
            }
            length = std::strlen(record);
            return true;
        }
        if (!ReadBlockRecord(file, record)) {
            return false;
        }
        length = BlockTextLength(record);
        record[length] = '\0';
        return true;
    }

    // The error of a read that failed once the file was open, or 0. A file that cannot
    // be opened at all ends the transfer without a word, as an empty one does.
    int ReadError() const { return file.IsOpen() ? file.ReadError() : 0; }

private:
    FirmwareFile file;
    bool lineFile;
};

// A failure's message, formatted when it happens and shown once the transfer has ended.
std::wstring Message(const wchar_t* format, auto... args) {
    wchar_t message[MessageBufferLength] = {};
    swprintf_s(message, MessageBufferLength, format, args...);
    return message;
}

// The debugger's line for a record: each of its bytes as the character of that value,
// up to the first NUL (as %hs shows them), what a terminal would act on escaped (the
// file's sender wrote it), then the line end it is sent with.
std::wstring TraceLine(std::uint32_t sent, const char* record, std::size_t length) {
    std::wstring text;
    for (std::size_t i = 0; i < length && record[i] != '\0'; ++i) {
        text += static_cast<wchar_t>(static_cast<unsigned char>(record[i]));
    }
    wchar_t trace[MessageBufferLength] = {};
    swprintf_s(trace, MessageBufferLength, L"Line #: %d\t%ls\n", static_cast<int>(sent),
               EscapeControls(text).c_str());
    return trace;
}

} // namespace

// While this thread's transfer is the current one, its port writes may go on waiting.
class WriteWaitScope {
public:
    explicit WriteWaitScope(const SharedState& shared) {
        SetWriteWaitCheck([&shared] { return shared.Current(); });
    }
    ~WriteWaitScope() { SetWriteWaitCheck(nullptr); }
    WriteWaitScope(const WriteWaitScope&) = delete;
    WriteWaitScope& operator=(const WriteWaitScope&) = delete;
};

void TransferWorker(std::wstring firmwarePath, std::wstring portName, std::uint32_t transferNumber,
                    std::uint32_t totalRecords) {
    const SharedState shared(transferNumber);
    const WriteWaitScope waitScope(shared);
    RecordSource source(firmwarePath);
    PortChannel channel;
    channel.PortName = portName;

    char record[RecordBufferLength] = {};
    std::size_t length = 0;
    bool recordRead = source.Read(record, length);
    std::uint32_t sent = 0;
    bool failed = false;
    std::wstring failure;
    bool stoppedByCount = false;
    // A failure ends the transfer before its message is shown: nobody waits on an open
    // message box to learn that the transfer is over.
    const auto endAsFailed = [&shared] { shared.End(TransferOutcome::Failed, true); };
    // A worker that was given up stops quietly: its transfer has ended.
    const auto sendFailed = [&] {
        if (shared.Current()) {
            failure = Message(L"Error: %d\nTrying to send file to USB device on: %s",
                              static_cast<int>(GetLastError()), portName.c_str());
        }
        failed = true;
    };
    // A port that hung up before it was closed may have lost what was on its way.
    const auto closePort = [&] {
        if (!CloseControllerPort(channel) && !failed) {
            sendFailed();
        }
    };

    while (recordRead && shared.Active()) {
        record[length] = '\n';
        record[length + 1] = '\0';
        const DWORD recordLength = static_cast<DWORD>(length + 1);

        if (!channel.PortOpen && !OpenControllerPort(channel, endAsFailed)) {
            return;
        }

        // Write the record; after a short write, write only what is left, so that the
        // controller receives every byte exactly once.
        DWORD written = 0;
        try {
            while (written < recordLength) {
                DWORD now = 0;
                if (WriteFile(channel.PortHandle, record + written, recordLength - written, &now,
                              nullptr) == FALSE) {
                    sendFailed();
                    break;
                }
                if (now == 0) {
                    failure = Message(L"Error: %d\nRead/Write length mis-match: %d != %d",
                                      static_cast<int>(GetLastError()), static_cast<int>(written),
                                      static_cast<int>(recordLength));
                    failed = true;
                    break;
                }
                written += now;
            }
        } catch (const std::exception&) {
            failure = Message(L"Exception %d\non Line: %d from file: %s.",
                              static_cast<int>(GetLastError()), static_cast<int>(sent),
                              EscapeControls(firmwarePath).c_str());
            failed = true;
        }
        if (failed) {
            break;
        }

        ++sent;
        shared.CountRecord();
        OutputDebugStringW(TraceLine(sent, record, length).c_str());

        if (sent % RecordsBetweenReopens == 0) {
            closePort();
            if (failed) {
                break;
            }
        }
        if (sent >= totalRecords) {
            stoppedByCount = true;
            break;
        }
        recordRead = source.Read(record, length);
    }

    if (channel.PortOpen) {
        closePort();
    }
    // A read that failed ends the transfer as a failure that names the file and why.
    const int readError = source.ReadError();
    if (readError != 0 && !failed && shared.Current()) {
        failure = Message(L"Error: %d (%hs)\nTrying to read the firmware file: %s", readError,
                          std::strerror(readError), EscapeControls(firmwarePath).c_str());
        failed = true;
    }
    // Sent means: stopped by the count, every write done, at least one record. A file
    // that ends or fails to read before the count has changed since its scan.
    const bool sentAll = !failed && stoppedByCount && sent > 0;
    shared.End(sentAll ? TransferOutcome::Sent : TransferOutcome::Failed, true);
    if (!failure.empty()) {
        ReportFailure(failure.c_str());
    }
}

StartedTransfer StartTransferWorker(std::wstring firmwarePath, std::wstring portName) {
    loaderState.LinesSent.store(0);
    loaderState.TransferActive.store(true);
    loaderState.LastOutcome.store(TransferOutcome::Running);
    const std::uint32_t number = loaderState.TransferNumber.load() + 1;
    loaderState.TransferNumber.store(number);
    return {std::thread(TransferWorker, std::move(firmwarePath), std::move(portName), number,
                        loaderState.TotalRecords.load()),
            number};
}

void GiveUpTransfer(std::uint32_t number) {
    loaderState.TransferActive.store(false);
    loaderState.LastOutcome.store(TransferOutcome::Failed);
    loaderState.TransferNumber.store(number + 1);
}
