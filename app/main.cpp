// The process entry of the viewer.
#include <cstdlib>

#include "app/Main.h"
#include "app/ProcessEntry.h"

int main() {
    const int status = RunProcessEntry(Form1, [](const char* name) { return std::getenv(name); });
    // Windows and the Qt application go before static storage is torn down.
    Application->Shutdown();
    return status;
}
