#include "StationTable.h"

#include "../platform/text.h"
#include "ProgressLine.h"
#include "TerminalColumns.h"

#include <algorithm>

namespace {

const char* StateName(StationRow::State state) {
    switch (state) {
    case StationRow::State::Programming:
        return "programming";
    case StationRow::State::Complete:
        return "complete";
    case StationRow::State::Failed:
        return "failed";
    case StationRow::State::Stopped:
        return "stopped";
    case StationRow::State::AlreadyDone:
        break;
    }
    return "already done";
}

// A message of several lines on one: its lines joined by " / ".
std::string OneLine(const std::wstring& text) {
    std::string line = NarrowForLocale(text);
    for (std::size_t at = 0; (at = line.find('\n', at)) != std::string::npos;) {
        line.replace(at, 1, " / ");
    }
    return line;
}

std::string Fit(std::string line, int columns) {
    // The last column stays free, so that no terminal wraps the line.
    const auto room = static_cast<std::size_t>(std::max(1, columns - 1));
    if (line.size() > room) {
        line.resize(room);
    }
    return line;
}

std::string Cell(const std::string& text, std::size_t width, bool right = false) {
    if (text.size() >= width) {
        return text + " ";
    }
    const std::string pad(width - text.size(), ' ');
    return (right ? pad + text : text + pad) + " ";
}

} // namespace

StationTable::StationTable(std::FILE* out, bool isTerminal, int width)
    : stream(out), terminal(isTerminal), columns(width) {}

std::string StationTable::Heading(int width) {
    return Fit(Cell("PORT", 10) + Cell("UNIT", 16) + Cell("LINE", 7, true) + Cell("%", 5, true) +
                   Cell("REC/S", 5, true) + "STATE",
               width);
}

std::string StationTable::Compose(const StationRow& row, double rate, int width) {
    std::string state = StateName(row.state);
    if (row.state == StationRow::State::Failed && !row.message.empty()) {
        state += ": " + OneLine(row.message);
    }
    char rateText[16] = "";
    if (row.state == StationRow::State::Programming && rate > 0) {
        std::snprintf(rateText, sizeof rateText, "%.0f", rate);
    }
    return Fit(Cell(row.port, 10) + Cell(NarrowForLocale(row.unit), 16) +
                   Cell(std::to_string(row.sent), 7, true) +
                   Cell(PercentText(row.sent, row.total), 5, true) + Cell(rateText, 5, true) +
                   state,
               width);
}

std::string StationTable::EventLine(const StationRow& row) {
    std::string line = row.port + " " + NarrowForLocale(row.unit) + ": " + StateName(row.state);
    if (row.state != StationRow::State::Programming &&
        row.state != StationRow::State::AlreadyDone) {
        line += " at record " + std::to_string(row.sent) + " of " + std::to_string(row.total);
        if (row.state != StationRow::State::Complete && !row.message.empty()) {
            line += ": " + OneLine(row.message);
        }
    }
    return line;
}

void StationTable::Show(const std::vector<StationRow>& rows) {
    rates.resize(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rates[i].Sample(rows[i].sent);
    }
    if (!terminal) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (i < shownStates.size() && shownStates[i] == rows[i].state) {
                continue;
            }
            std::fprintf(stream, "%s\n", EventLine(rows[i]).c_str());
        }
        shownStates.resize(rows.size());
        std::transform(rows.begin(), rows.end(), shownStates.begin(),
                       [](const StationRow& row) { return row.state; });
        std::fflush(stream);
        return;
    }
    const int width = columns > 0 ? columns : TerminalColumns(stream);
    std::string screen;
    if (linesDrawn > 0) {
        screen += "\033[" + std::to_string(linesDrawn) + "F"; // back to the heading
    }
    screen += "\033[K" + Heading(width) + "\n";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        screen += "\033[K" + Compose(rows[i], rates[i].PerSecond(), width) + "\n";
    }
    std::fputs(screen.c_str(), stream);
    std::fflush(stream);
    linesDrawn = static_cast<int>(rows.size()) + 1;
}

void StationTable::Finish(const std::vector<StationRow>& rows) {
    if (!terminal) {
        return;
    }
    for (const StationRow& row : rows) {
        if (row.state == StationRow::State::Failed || row.state == StationRow::State::Stopped) {
            std::fprintf(stream, "%s %s: %s\n", row.port.c_str(), NarrowForLocale(row.unit).c_str(),
                         OneLine(row.message).c_str());
        }
    }
    std::fflush(stream);
}
