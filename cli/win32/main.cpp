// qvx-flash on Windows: the system's device list and COM ports.
#include "../../platform/text.h"
#include "../FlashCommand.h"

int main(int argc, char** argv) {
    UseUserLocale();
    return RunFlashCommand(argc, argv, stdout, stderr);
}
