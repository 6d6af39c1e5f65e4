/*
 * Maps the word processor's version text to an interface generation and a reported version by its
 * first one or two characters.
 */
#include "controls/signing/logic/word_generation.h"

namespace nimbrex {

GenerationChoice ChooseGeneration(const std::string& versionText) {
    GenerationChoice choice;
    // A missing first or second character reads as '\0', so short texts need no separate check.
    const char first = versionText.empty() ? '\0' : versionText[0];
    const char second = versionText.size() > 1 ? versionText[1] : '\0';
    if (first == '8') {
        choice = {GenerationChoice::Use, WordGeneration::Word8, 8};
    } else if (first == '9') {
        choice = {GenerationChoice::Use, WordGeneration::Word9, 9};
    } else if (first == '1' && second == '0') {
        choice = {GenerationChoice::Use, WordGeneration::Word10, 10};
    } else if (first == '1' && second == '1') {
        choice = {GenerationChoice::Use, WordGeneration::Word11, 11};
    } else if (first == '1' && second >= '2' && second <= '9') {
        choice = {GenerationChoice::Use, WordGeneration::Word11, 12};
    } else if (first == '1') {
        choice.outcome = GenerationChoice::AcceptUnknown;
    }
    // Any other text, the empty one included, keeps the default Refuse.
    return choice;
}

}  // namespace nimbrex
