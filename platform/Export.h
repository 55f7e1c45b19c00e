#pragma once
// Marks a function or object as part of the shared library's interface. The
// library is built with hidden visibility; only what carries this mark is
// exported (applet/entry/exported_symbols.txt lists it all).
#define VORB_EXPORT __attribute__((visibility("default")))
