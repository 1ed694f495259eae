// What the station shows while it runs. On a terminal: a table with one row per port,
// updated in place and fitted to the width, whose ended rows stay. Otherwise: one line
// per event (a transfer started, ended, or a unit that came back already done).
#pragma once

#include "../station/TransferStatus.h"
#include "RecordRate.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

class StationTable {
public:
    // `columns` 0 asks the terminal for its width.
    StationTable(std::FILE* stream, bool terminal, int columns = 0);
    // The rows as they are now; rows are only ever added at the end.
    void Show(const std::vector<TransferStatus>& rows);
    // A line of its own above the table, kept whole however wide: the table is drawn
    // again under it at the next Show.
    void Note(const std::string& line);
    // Under the table on a terminal, where a row has no room for it, what each transfer
    // that did not complete was told.
    void Finish(const std::vector<TransferStatus>& rows);

    // A row as the table shows it, for a width of `columns`, with its rate.
    static std::string Compose(const TransferStatus& row, double rate, int columns);
    static std::string Heading(int columns);
    // The line that tells of a row's new state, when it is not on a terminal.
    static std::string EventLine(const TransferStatus& row);
    // A text that a device or a file name put there (a unit, a port, a path) as the
    // table shows it: whatever it holds is shown and never acted on, and it never starts
    // a line of its own.
    static std::string Shown(const std::wstring& text);

private:
    std::FILE* stream;
    bool terminal;
    int columns;
    int linesDrawn = 0;
    std::vector<RecordRate> rates;
    // What each row's last event line told, when not on a terminal.
    std::vector<std::optional<std::pair<TransferStatus::State, bool>>> shown;
};
