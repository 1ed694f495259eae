/*
 * Turns two counts into a progress view: 2 of 3 gives the text "67 %", rounded, and bar position
 * 66, truncated.
 */
#include "Progress.h"

#include "../platform/text.h"

ProgressView ProgressOf(std::uint32_t sent, std::uint32_t total) {
    const float percent = static_cast<float>(sent) / static_cast<float>(total) * 100.0f;
    wchar_t text[255] = {};
    swprintf_s(text, 255, L"%2.0f %%", static_cast<double>(percent));
    return {text, static_cast<int>(percent)};
}
