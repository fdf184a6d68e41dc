/*
 * Ties each command name to the function that runs it: main walks this table in order, runs the
 * entry whose name equals its first argument, and prints the names and usage texts when none does.
 */
#include "sub_command.h"

// Each sub-command lives in its own bench_<name>.cpp; add one declaration and one line per command.
int bench_backup(int argc, char **argv);
int bench_browse(int argc, char **argv);
int bench_diff(int argc, char **argv);
int bench_extract(int argc, char **argv);
int bench_rescan(int argc, char **argv);
int bench_seed(int argc, char **argv);
int bench_torn(int argc, char **argv);
int bench_watch(int argc, char **argv);

// The extern declaration in the header gives this const array external linkage; without it
// main.cpp would not link. Keep the null entry last, as main's loops have no other end mark. For
// "diff --text A B", bench_diff gets argc 3 and "--text" as argv[0].
const SubCommand SUB_COMMANDS[] = {
    {"backup", bench_backup, "SRC BACKUP   (one full backup run of SRC into a new timestamp folder under BACKUP)"},
    {"browse", bench_browse, "SRC   (one file browser refresh of SRC, and the count of the files its cap left out)"},
    {"diff", bench_diff, "[--text] FIRST SECOND   (the comparison's diff text of two text files)"},
    {"extract", bench_extract, "FILE   (the text that stands for FILE in a comparison)"},
    {"rescan", bench_rescan, "SRC   (record the times of SRC's files, then one incremental scan)"},
    {"seed", bench_seed, "SRC BACKUP   (record the files of SRC whose newest copy under BACKUP is current)"},
    {"torn", bench_torn, "DIR BACKUP COPIES   (full backup runs of a file in DIR whose pages are rewritten meanwhile)"},
    {"watch", bench_watch, "DIR   (seconds taken to set up the recursive watch of DIR)"},
    {nullptr, nullptr, nullptr},
};
