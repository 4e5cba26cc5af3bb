// The process entry's steps as a function, run by main with the main window
// and by the tests with forms of their own.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "app/Startup.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/SysUtils.h"

// Without a display: says so in one line on stderr and returns 1. Otherwise
// initialises the application object, creates the main form (of class Form,
// stored in mainForm before its constructor runs), hands it to afterCreate
// (when given; the command line's level is opened there), runs the message loop
// until the main form closes, and returns 0. An exception escaping those
// steps is shown by the application's exception display: an Exception with
// its message, anything else as an Exception with an empty message.
template <class Form>
int RunProcessEntry(Form*& mainForm, const EnvironmentReader& readVariable,
                    const std::function<void(Form&)>& afterCreate = {}) {
    const std::string missingDisplay = MissingDisplayMessage(readVariable);
    if (!missingDisplay.empty()) {
        std::fprintf(stderr, "%s\n", missingDisplay.c_str());
        return 1;
    }
    try {
        Application->Initialize();
        Application->CreateForm(mainForm);
        if (afterCreate) {
            afterCreate(*mainForm);
        }
        Application->Run();
    } catch (const Exception& error) {
        Application->ShowException(&error);
    } catch (...) {
        const Exception unnamed("");
        Application->ShowException(&unnamed);
    }
    return 0;
}
