/*
 * Runs the command through popen and gathers its output in pieces until end of file; if no pipe
 * opens, the result is empty.
 */
#include "support/CommandOutput.h"

#include <cstdio>

namespace testing_support {

std::string commandOutput(const std::string& command)
{
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
            output += buffer;
        }
        ::pclose(pipe);
    }
    return output;
}

} // namespace testing_support
