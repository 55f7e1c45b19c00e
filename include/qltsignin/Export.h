// Marks a function or object as part of the shared library's interface. The
// library is built with hidden visibility; only what carries this mark is
// exported (applet/entry/exported_symbols.txt lists it all).
#ifndef QLTSIGNIN_EXPORT_H
#define QLTSIGNIN_EXPORT_H
#define VORB_EXPORT __attribute__((visibility("default")))

#endif /* QLTSIGNIN_EXPORT_H */
