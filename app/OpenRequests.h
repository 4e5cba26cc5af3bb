// Levels named outside the file dialog: on the command line, or by files
// dropped on the window.
#pragma once

#include <QObject>

#include <functional>
#include <string>

// True when the file name ends in ".tr4", in any case.
bool IsLevelFileName(const std::string& fileName);

// Opens each posted file from the event loop, once the event that named it
// has been handled. The texture-depth notice is a modal box: it should not
// run inside a drop (the file manager waits for the drop to finish) nor
// before the loop has shown the window.
class OpenRequests {
public:
    using Opener = std::function<void(const std::string& fileName)>;

    // Requests are handled while context lives; open runs as an event
    // handler (an exception escaping it is shown and goes no further).
    OpenRequests(QObject& context, Opener open);

    void Post(const std::string& fileName);

private:
    QObject& context;
    Opener open;
};
