// "Send to Controller" holds the window from its programming view until its finished view
// has been shown: meanwhile nothing else changes the window, and a serial port that
// arrives or goes starts no scan.
#pragma once

class TransferHold {
public:
    explicit TransferHold(bool& holding) : holding(holding) { holding = true; }
    ~TransferHold() { holding = false; }
    TransferHold(const TransferHold&) = delete;
    TransferHold& operator=(const TransferHold&) = delete;

private:
    bool& holding;
};
