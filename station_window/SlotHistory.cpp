#include "SlotHistory.h"

SlotHistory ReadSlotHistory(const std::wstring& logPath, const std::wstring& slot) {
    StationLogContents log = ReadStationLog(logPath);
    SlotHistory history;
    history.skipped = log.skipped;
    history.problem = std::move(log.problem);
    for (StationLogRecord& record : log.records) {
        if (record.usbPort == slot || record.port == slot) {
            history.transfers.push_back(std::move(record));
        }
    }
    return history;
}
