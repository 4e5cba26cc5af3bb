// The process entry of the viewer.
#include <cstdlib>
#include <iostream>

#include "app/Main.h"
#include "app/ProcessEntry.h"

int main(int argc, char* argv[]) {
    const ViewerArguments arguments = ParseViewerArguments(argc, argv, std::cout, std::cerr);
    if (arguments.exitStatus) {
        return *arguments.exitStatus;
    }
    const auto& levelFile = arguments.levelFile;
    const int status = RunProcessEntry(Form1, [](const char* name) { return std::getenv(name); },
                                       std::function<void(TForm1&)>([&](TForm1& form) {
                                           if (levelFile) {
                                               form.RequestOpen(*levelFile);
                                           }
                                       }));
    // Windows and the Qt application go before static storage is torn down.
    Application->Shutdown();
    return status;
}
