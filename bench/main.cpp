// wendlecove_bench: runs the real engine on given folders or files, for the
// scripts in bench/ that time it against reference tools.
#include "sub_command.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc >= 2)
        for (const SubCommand *command = SUB_COMMANDS; command->name; ++command)
            if (std::strcmp(argv[1], command->name) == 0)
                return command->run(argc - 2, argv + 2);
    std::fprintf(stderr, "usage:\n");
    for (const SubCommand *command = SUB_COMMANDS; command->name; ++command)
        std::fprintf(stderr, "  wendlecove_bench %s %s\n", command->name, command->usage);
    return 2;
}
