/*
 * Gathers what the window's head shows: a first check can refuse the file outright, and only one
 * that passes is read, the problems of its scan then becoming the refusal.
 */
#include "StationHeader.h"

#include "../firmware/FirmwareFileCheck.h"
#include "../platform/services/path_name.h"
#include "../platform/services/text.h"

StationHeader ReadStationHeader(const std::string& file, const std::wstring& logPath) {
    StationHeader header;
    header.logPath = logPath;
    // Named even when refused, so that the operator sees which file it was.
    header.path = FullPathName(ArgumentText(file));
    header.fileName = PathFindFileNameW(header.path.c_str());
    // On this early return the processor, records, digest and firmware keep their defaults.
    if (std::wstring problem = FirmwareFileProblem(file); !problem.empty()) {
        header.refusal = std::move(problem);
        return header;
    }
    header.firmware = ReadStationFirmware(file);
    const WholeFileScan& scan = header.firmware.scan;
    header.processor = scan.processor;
    header.records = scan.records;
    header.sha256 = header.firmware.sha256;
    header.sha256Lead = header.sha256.substr(0, Sha256LeadDigits);
    // A refusal from here leaves the fields above filled.
    for (const std::wstring& problem : scan.problems) {
        header.refusal += (header.refusal.empty() ? L"" : L"\n") + problem;
    }
    return header;
}
