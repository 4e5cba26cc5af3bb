// Qt's messages in a command-line tool.
#pragma once

// Keeps Qt's warning that XDG_RUNTIME_DIR is not set off stderr: a
// command-line run outside a login session has none, and the line says
// nothing about the command. Every other message goes on to Qt's handler.
// Call once, before any Qt object is made.
void DropRuntimeDirWarning();
