// A small line file for transfers in tests: `count` records of ten bytes each with their
// line feeds ("REC00000:"), then the processor record, which is not sent.
#pragma once

#include <string>

// `wire`, when given, receives what the controller should get.
std::string NumberedRecords(int count, std::string* wire = nullptr);
