// Parts of a file path, as the system writes paths.
#pragma once

// The file's own name within `path`: what follows its last folder separator, or the
// whole path when it has none. Points into `path`.
const wchar_t* PathFindFileNameW(const wchar_t* path);
