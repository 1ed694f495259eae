/*
 * Builds the numbered lines first and copies them to the wire text before the processor line is
 * added.
 */
#include "NumberedRecords.h"

#include <cstdio>

std::string NumberedRecords(int count, std::string* wire) {
    std::string content;
    for (int i = 0; i < count; ++i) {
        // Room for ten characters and the terminating null; numbers above 99999 would make longer
        // records.
        char record[16];
        std::snprintf(record, sizeof record, "REC%05d:\n", i);
        content += record;
    }
    if (wire != nullptr) {
        *wire = content;
    }
    return content + ";PIC18F4550\n";
}
