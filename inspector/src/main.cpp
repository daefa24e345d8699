/*
 * Runs discovery, prints its result and then, unless only printing was asked for, hands over to
 * the window's event loop, whose exit code becomes the program's.
 */
#include "front_end/front_end_url.hpp"
#include "program/find_front_end.hpp"
#include "report/error_report.hpp"
#include "web_window/inspector_window.hpp"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    using namespace tarvex_inspector;
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    auto found =
        program::find_front_end(arguments, front_end::frontend_template_from_environment());
    if (!found) {
        std::fputs(report::error_report(found.error()).c_str(), stderr);
        return 1;
    }
    // The lines are out before Qt starts, so printing needs no display.
    std::fputs(report::found_lines(found->ws, found->url).c_str(), stdout);
    // A fatal Qt message ends the process through `_Exit`, which need not flush stdio, so lines
    // still buffered for a pipe could be lost.
    std::fflush(stdout);
    if (found->mode == program::RunMode::PrintOnly) return 0;
    return web_window::run_inspector_window(argc > 0 ? argv[0] : "tarvex_inspector", *found);
}
