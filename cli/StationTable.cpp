#include "StationTable.h"

#include "../platform/services/escaped_text.h"
#include "../platform/services/terminal.h"
#include "../platform/services/text.h"
#include "ProgressLine.h"

#include <algorithm>

namespace {

// A port's name as the user names it: on Windows the device's friendly name gave it.
std::string ShownPort(const std::string& port) {
    return StationTable::Shown(WidenAnsi(port));
}

// A message of several lines on one: its lines joined by " / ", each escaped.
std::string OneLine(const std::wstring& text) {
    return NarrowForLocale(EscapeLines(text, L" / "));
}

// What an ended transfer was told, the operator's words first, then the loader's own
// message with its error code for whoever looks into it. A status that no station
// advised on (advice empty) has only the message.
std::string Told(const TransferStatus& row) {
    const std::string message = OneLine(row.message);
    if (row.advice.empty()) {
        return message;
    }
    const std::string advice = StationTable::Shown(row.advice);
    return message.empty() ? advice : advice + " / " + message;
}

// Pads to `width` and adds one space between columns: "42" in 7, right-aligned, is five spaces,
// "42" and a space. Longer text is not cut and moves the rest of its row to the right. The width
// counts bytes, so text with multi-byte characters gets less padding.
std::string Cell(const std::string& text, std::size_t width, bool right = false) {
    if (text.size() >= width) {
        return text + " ";
    }
    const std::string pad(width - text.size(), ' ');
    return (right ? pad + text : text + pad) + " ";
}

} // namespace

std::string StationTable::Shown(const std::wstring& text) {
    return NarrowForLocale(EscapeControls(text));
}

StationTable::StationTable(std::FILE* out, bool isTerminal, int width)
    : stream(out), terminal(isTerminal), columns(width) {}

std::string StationTable::Heading(int width) {
    return FitToTerminal(Cell("PORT", 10) + Cell("UNIT", 16) + Cell("LINE", 7, true) +
                             Cell("%", 5, true) + Cell("REC/S", 5, true) + "STATE",
                         width);
}

std::string StationTable::Compose(const TransferStatus& row, double rate, int width) {
    std::string state = StateName(row.state);
    // A row has room for one line: what to do, when the station said.
    if (row.state == TransferStatus::State::Failed && !row.advice.empty()) {
        state += ": " + Shown(row.advice);
    } else if (row.state == TransferStatus::State::Failed && !row.message.empty()) {
        state += ": " + OneLine(row.message);
    } else if (row.serialNotUnique) {
        state += ": serial number not unique";
    }
    char rateText[16] = "";
    if (row.state == TransferStatus::State::Programming && rate > 0) {
        std::snprintf(rateText, sizeof rateText, "%.0f", rate);
    }
    return FitToTerminal(Cell(ShownPort(row.port), 10) + Cell(Shown(row.unit), 16) +
                             Cell(std::to_string(row.sent), 7, true) +
                             Cell(PercentText(row.sent, row.total), 5, true) +
                             Cell(rateText, 5, true) + state,
                         width);
}

std::string StationTable::EventLine(const TransferStatus& row) {
    std::string line = ShownPort(row.port) + " " + Shown(row.unit) + ": " + StateName(row.state);
    if (row.state == TransferStatus::State::Programming && row.serialNotUnique) {
        line += ": " + Shown(SerialNotUniqueText(row.unit, row.usbPort));
    }
    if (row.state != TransferStatus::State::Programming &&
        row.state != TransferStatus::State::AlreadyDone) {
        line += " at record " + std::to_string(row.sent) + " of " + std::to_string(row.total);
        if (row.state != TransferStatus::State::Complete && !row.message.empty()) {
            line += ": " + Told(row);
        }
    }
    return line;
}

void StationTable::Show(const std::vector<TransferStatus>& rows) {
    rates.resize(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Sampled at each call and in each state, because the pace is worked out from earlier
        // samples.
        rates[i].Sample(rows[i].sent);
    }
    if (!terminal) {
        shown.resize(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const std::pair now{rows[i].state, rows[i].serialNotUnique};
            // A new row has nothing in `shown` yet, so it is printed once. The flag is compared
            // too: a serial number found not unique later prints a line although the state is the
            // same.
            if (!shown[i] || *shown[i] != now) {
                std::fprintf(stream, "%s\n", EventLine(rows[i]).c_str());
                shown[i] = now;
            }
        }
        std::fflush(stream);
        return;
    }
    const int width = columns > 0 ? columns : TerminalColumns(stream);
    std::string screen;
    if (linesDrawn > 0) {
        // The cursor rests on the line below the table, so three rows and the heading take 4 lines
        // up.
        screen += "\033[" + std::to_string(linesDrawn) + "F"; // back to the heading
    }
    screen += "\033[K" + Heading(width) + "\n";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Compose cuts the row to the terminal's width. A row that wrapped would take two lines
        // and make the count in linesDrawn too small.
        screen += "\033[K" + Compose(rows[i], rates[i].PerSecond(), width) + "\n";
    }
    std::fputs(screen.c_str(), stream);
    std::fflush(stream);
    linesDrawn = static_cast<int>(rows.size()) + 1;
}

void StationTable::Note(const std::string& line) {
    if (terminal && linesDrawn > 0) {
        // Over the table, which is drawn afresh below.
        std::fprintf(stream, "\033[%dF\033[K", linesDrawn);
        // The note takes the heading's line and the old rows stay below it until they are written
        // over, so a Show should follow. At 0 that Show starts where the note ended instead of
        // moving up over it.
        linesDrawn = 0;
    }
    // A long note can wrap onto old rows, so the rest of its last line is cleared as well.
    std::fprintf(stream, "%s%s\n", line.c_str(), terminal ? "\033[K" : "");
    std::fflush(stream);
}

void StationTable::Finish(const std::vector<TransferStatus>& rows) {
    if (!terminal) {
        return;
    }
    for (const TransferStatus& row : rows) {
        if (row.state == TransferStatus::State::Failed ||
            row.state == TransferStatus::State::Stopped) {
            std::fprintf(stream, "%s %s: %s\n", ShownPort(row.port).c_str(),
                         Shown(row.unit).c_str(), Told(row).c_str());
        }
    }
    std::fflush(stream);
}
