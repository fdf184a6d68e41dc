#pragma once

// One sub-command of wendlecove_bench; argv[0] is its first own argument.
struct SubCommand {
    const char *name;
    int (*run)(int argc, char **argv);
    const char *usage;
};

// Listed in sub_commands.cpp, ended by an entry whose name is null.
extern const SubCommand SUB_COMMANDS[];
