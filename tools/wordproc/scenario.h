// What the stand-in word processor does with each document it is asked to
// open: one line of the scenario file per Documents.Open, in order, steps
// separated by ";":
//
//   take              hold the document with a write lock (the user has it open)
//   look N            wait until the control has looked at the document N
//                     more times (opened it for reading and closed it again)
//   write NAME TEXT   write TEXT and CR LF as the file NAME of the open folder
//                     (the macro's results line)
//   create NAME       create the empty file NAME (the close marker)
//   release           let the document go (the user closed it)
//   raise-run         the document macro's Run raises
//   die               the process ends at once
//
// Steps before the first "look" run inside the Open call; the rest run
// when the looks have been seen. Blank lines and lines starting "#" are
// skipped; an Open past the last line takes nothing.
#pragma once

#include <string>
#include <vector>

namespace wordproc {

struct Step {
    enum Kind { Take, Look, Write, Create, Release, RaiseRun, Die };
    Kind kind = Take;
    int count = 0;     // Look
    std::string name;  // Write, Create
    std::string text;  // Write
};

// One scenario line; false (with `error`) on a step it does not know.
bool ParseScenarioLine(const std::string& line, std::vector<Step>* steps, std::string* error);

// The lines of a scenario file that hold steps, in order.
std::vector<std::string> ScenarioLines(const std::string& fileText);

}  // namespace wordproc
