// Which interface generation of the word processor to drive, from the
// first characters of its version text.
#pragma once

#include <string>

namespace nimbrex {

enum class WordGeneration { None, Word8, Word9, Word10, Word11 };

struct GenerationChoice {
    enum Outcome {
        Use,            // drive `generation`, report `version`
        AcceptUnknown,  // "1" and something else: TRUE with nothing set
        Refuse,         // FALSE without a message
    };
    Outcome outcome = Refuse;
    WordGeneration generation = WordGeneration::None;
    int version = 0;
};

// "8..." 8, "9..." 9, "10..." 10, "11..." 11, "12".."19" the generation
// of 11 reported as 12.
GenerationChoice ChooseGeneration(const std::string& versionText);

}  // namespace nimbrex
