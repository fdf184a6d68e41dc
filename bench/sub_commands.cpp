#include "sub_command.h"

// Each sub-command lives in its own bench_<name>.cpp; add one declaration and one line per command.

const SubCommand SUB_COMMANDS[] = {
    {nullptr, nullptr, nullptr},
};
