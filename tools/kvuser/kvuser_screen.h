// KVUSER's full-screen editor on the console (curses): the record screen,
// field entry, find, list, global delete, save and quit.
#pragma once

namespace kavel {

// Runs KVUSER in the current directory; returns the exit code.
int RunKvUser();

}  // namespace kavel
