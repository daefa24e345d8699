/*
 * Passes on the arguments after the program name; argc 0 gives none.
 */
#include "entry/run.hpp"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    return tarvex_app::entry::run(arguments);
}
