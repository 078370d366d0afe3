// orvane-ctl: the control surface from a terminal, a launcher action or a script. Sends one
// request to the running Orvane over the user's control socket and prints its answer.

#include "Orvane/control/ControlClient.h"

#include <QCoreApplication>

#include <iostream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << orvane::kControlUsage;
        return 0;
    }
    return orvane::runControlClient(args, std::cout, std::cerr, orvane::socketExchange(orvane::clientSocketPath()));
}
