/*
 * Turns two record counts into a percentage, once as text and once as a bar position.
 */
#include "Progress.h"

#include "../platform/services/text.h"

ProgressView ProgressOf(std::uint32_t sent, std::uint32_t total) {
    const float percent = static_cast<float>(sent) / static_cast<float>(total) * 100.0f;
    wchar_t text[MessageBufferLength] = {};
    swprintf_s(text, MessageBufferLength, L"%2.0f %%", static_cast<double>(percent));
    // For 2 of 3 records the text reads "67 %" while the bar stands at 66.
    return {text, static_cast<int>(percent)};
}
