#include "../app/LoaderState.h"
#include "../discovery/FindController.h"
#include "CommandOutput.h"
#include "Commands.h"

int ListCommand(std::FILE* out) {
    const std::wstring port = FindController();
    Print(out, L"Port: " + port);
    std::fprintf(out, "Controller: %s\n", loaderState.ControllerFound ? "found" : "not found");
    return loaderState.ControllerFound ? 0 : 1;
}
