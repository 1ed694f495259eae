// The loader on Windows: the system's device list and COM ports.
#include "../CQVXBootloaderApp.h"
#include "../Resources.h"

CQVXBootloaderApp theApp;

int main(int argc, char** argv) {
    AfxSetResourceModule(&LoaderResources());
    return AfxWinMain(argc, argv);
}
