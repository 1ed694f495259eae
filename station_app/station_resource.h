// Resource and control ids of the production line's window.
#pragma once

constexpr unsigned IDD_STATION = 300;
constexpr unsigned IDD_SLOT = 301;
constexpr unsigned IDR_STATION = 128; // the loader's icon

constexpr int IDC_STATION_FILE = 3001;
constexpr int IDC_STATION_SHA_LEAD = 3002;
constexpr int IDC_STATION_SHA = 3003;
constexpr int IDC_STATION_LOG = 3004;
constexpr int IDC_STATION_COUNTERS = 3005;
constexpr int IDC_STATION_SOUNDS = 3006;
constexpr int IDC_STATION_STOP = 3007;
constexpr int IDC_STATION_OPEN = 3008;

constexpr int IDC_SLOT_NAME_LABEL = 3101;
constexpr int IDC_SLOT_NAME = 3102;
constexpr int IDC_SLOT_HISTORY = 3103;
