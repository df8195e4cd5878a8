/*
 * Builds the step text shown while one page after another is converted, from the page's number,
 * the page count and the document's name.
 */
#include "publish/PublicationSteps.h"

namespace quillory {

std::string ConvertingStep(int number, int count, const std::string& document) {
    // Neither number is checked, so a zero or a number above count is printed as given.
    return "Converting " + std::to_string(number) + " of " + std::to_string(count) + ": " + document;
}

}  // namespace quillory
