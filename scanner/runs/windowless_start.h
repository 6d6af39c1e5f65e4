// The starts of the program that show no window and need no display:
// "-install", a run with an output file ("pf="), the shell's print verbs
// ("-p FILE", "-pt FILE PRINTER"). Each runs the start-up steps, does its
// one job and ends.
#pragma once

#include <string>
#include <vector>

namespace imbrel {

// Runs such a start to its end; answers the exit code.
int RunWindowlessStart(const std::vector<std::string>& args, const std::string& programPath);

}  // namespace imbrel
