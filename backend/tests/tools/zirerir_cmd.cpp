// Test driver: calls one command with a headless application and prints its answer.
//   zirerir-cmd NAME 'JSON'   ->   resolve <json>  |  reject <json string>
#include <cstdio>
#include <iostream>

#include "lib/commands/command.hpp"
#include "lib/commands/headless_app.hpp"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: zirerir-cmd NAME ['JSON']\n";
        return 2;
    }
    return zr::run_headless_command(argv[1], argc == 3 ? argv[2] : "{}", std::cout);
}
