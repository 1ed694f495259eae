// Resource and control ids of the loader.
#pragma once

// Numbers by which the templates, the strings and the handlers refer to the same things;
// MainDialogTemplate writes the control ids out as digits, so a change here must be made there
// too.
constexpr unsigned IDD_ABOUTBOX = 100;
constexpr unsigned IDS_ABOUTBOX = 101;
constexpr unsigned IDD_QVX_BOOTLOADER_DIALOG = 102;
constexpr unsigned IDR_MAINFRAME = 128;

// Kept below 0xF000, where the system's own menu commands begin, with the low four bits zero for
// the mask in OnSysCommand.
constexpr unsigned IDM_ABOUTBOX = 0x0010;

constexpr int IDC_OPEN_FILE = 2;
constexpr int IDC_SEND = 3;
constexpr int IDC_SCAN = 4;
constexpr int IDC_PROGRESS = 1000;
constexpr int IDC_STATUS_TEXT = 1001;
constexpr int IDC_WARNING_TEXT = 1002;
constexpr int IDC_EXIT = 1003;
constexpr int IDC_ABOUT = 1004;
constexpr int IDC_FILE_NAME = 1005;
constexpr int IDC_PROCESSOR_TEXT = 1006;
constexpr int IDC_PORT_LABEL = 1007;
constexpr int IDC_PORT_TEXT = 1008;
constexpr int IDC_LINE_TEXT = 1009;
constexpr int IDC_PERCENT_TEXT = 1010;
