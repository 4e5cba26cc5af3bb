// The process entry of the viewer.
#include <cstdlib>

#include "app/Main.h"
#include "app/ProcessEntry.h"

int main(int argc, char* argv[]) {
    const auto levelFile = LevelFileArgument(argc, argv);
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
