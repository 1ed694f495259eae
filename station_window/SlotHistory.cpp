/*
 * Filters a station's log down to one slot and turns the result into text for the operator.
 * ReadSlotHistory also carries over the log's skipped count and its problem, so SlotHistoryText
 * works from the SlotHistory alone and does not read the log again.
 */
#include "SlotHistory.h"

#include "../platform/services/escaped_text.h"

#include <algorithm>

SlotHistory ReadSlotHistory(const std::wstring& logPath, const std::wstring& slot) {
    StationLogContents log = ReadStationLog(logPath);
    SlotHistory history;
    history.skipped = log.skipped;
    history.problem = std::move(log.problem);
    for (StationLogRecord& record : log.records) {
        // Matching records keep the log's order, which SlotHistoryText relies on when it walks
        // them backwards.
        if (record.usbPort == slot || record.port == slot) {
            history.transfers.push_back(std::move(record));
        }
    }
    return history;
}

std::wstring SlotHistoryText(const SlotHistory& history) {
    std::wstring text;
    if (!history.problem.empty()) {
        text += L"The log " + history.problem + L".\n";
    } else if (history.transfers.empty()) {
        text += L"No transfer at this slot in the log yet.\n";
    }
    for (auto record = history.transfers.rbegin(); record != history.transfers.rend(); ++record) {
        // Anyone who can write the log wrote these: each line shows them, never breaks.
        text += EscapeControls(record->ended) + L"  " + EscapeControls(record->result) + L"  " +
                EscapeControls(record->unit) + L"  " + std::to_wstring(record->recordsSent) +
                L" of " + std::to_wstring(record->recordsTotal) + L" records\n";
        // Any other result, an unknown word included, gets its message shown.
        if (record->result != L"complete" && record->result != L"already done") {
            std::size_t start = 0;
            while (start < record->message.size()) {
                // With no newline left, find gives npos and min cuts it to the size: "a\nb" gives
                // 0 to 1, then 2 to 3, and start 4 ends the loop.
                const std::size_t end =
                    std::min(record->message.find(L'\n', start), record->message.size());
                text +=
                    L"    " +
                    EscapeControls(std::wstring_view(record->message).substr(start, end - start)) +
                    L"\n";
                start = end + 1;
            }
        }
    }
    if (history.skipped != 0) {
        text += std::to_wstring(history.skipped) +
                L" lines of the log are not transfers' records and were passed over.\n";
    }
    return text;
}
