// Text that someone else wrote (a USB device's strings, a file's name or contents) as
// the loader shows it on a terminal: a device can make a row say anything, but never
// move the cursor, clear the screen, retitle the window or start a line of its own.
#pragma once

#include <string>
#include <string_view>

// A character that a terminal acts on, or that changes how the text around it is laid
// out, instead of being shown: the C0 and C1 controls, DEL, the bidirectional marks,
// embeddings, overrides and isolates, and the line and paragraph separators.
bool ActsOnTerminal(char32_t c);

// `text` with every character that a terminal would act on instead of showing written
// visibly: line feed, carriage return and tab as \n, \r and \t; the other C0 controls
// and DEL as \xNN; the C1 controls (U+0080..U+009F), the bidirectional and line
// separator characters that reorder or split what is shown, and a surrogate with no
// partner as \uNNNN. A backslash stays as it is, so that escaping twice changes
// nothing: text escaped in a transfer and shown again by the station reads the same.
// A byte kept from text that did not decode (U+DC80..U+DCFF) stays too; DisplayText
// shows it as U+FFFD.
std::wstring EscapeControls(std::wstring_view text);

// The loader's own text of several lines (a message that names a file, a transfer's
// errors), each line escaped as above and the lines joined by `separator`: a line feed
// to keep them, " / " to put them on one. Words of others in it must have been escaped
// whole before they were put there, for their line feeds to show too.
std::wstring EscapeLines(std::wstring_view text, std::wstring_view separator);
