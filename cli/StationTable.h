// What the station shows while it runs. On a terminal: a table with one row per port,
// updated in place and fitted to the width, whose ended rows stay. Otherwise: one line
// per event (a transfer started, ended, or a unit that came back already done).
#pragma once

#include "RecordRate.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct StationRow {
    enum class State { Programming, Complete, Failed, Stopped, AlreadyDone };
    std::string port;
    std::wstring unit;
    std::uint32_t sent = 0;
    std::uint32_t total = 0;
    State state = State::Programming;
    // What the user was shown when the transfer ended.
    std::wstring message;
};

class StationTable {
public:
    // `columns` 0 asks the terminal for its width.
    StationTable(std::FILE* stream, bool terminal, int columns = 0);
    // The rows as they are now; rows are only ever added at the end.
    void Show(const std::vector<StationRow>& rows);
    // Under the table on a terminal, where a row has no room for it, what each transfer
    // that did not complete was told.
    void Finish(const std::vector<StationRow>& rows);

    // A row as the table shows it, for a width of `columns`, with its rate.
    static std::string Compose(const StationRow& row, double rate, int columns);
    static std::string Heading(int columns);
    // The line that tells of a row's new state, when it is not on a terminal.
    static std::string EventLine(const StationRow& row);

private:
    std::FILE* stream;
    bool terminal;
    int columns;
    int linesDrawn = 0;
    std::vector<RecordRate> rates;
    std::vector<StationRow::State> shownStates;
};
