#pragma once

// The whole start-up sequence: readers, log, application object, style, icon,
// main window, event loop. Returns the process exit status (0 after a normal
// close, 1 when start-up fails, with the reason on standard error).
int run_wendlecove(int argc, char **argv);
