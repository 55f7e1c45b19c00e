#pragma once
// The bounded C-text copy of the native layer. Any thread.

// Copies `src` into `dest`, at most destSize - 1 bytes and always a NUL
// after them. True when all of `src` fitted. False with an ERROR line for a
// null pointer, a destination size of 0 or less, or a source too long for
// the buffer (then `dest` holds its first destSize - 1 bytes). `srcLength` is
// not used: `src` must be NUL-terminated.
bool utilStrCpy(char* dest, int destSize, const char* src, int srcLength);
