#pragma once
// The store's hex codec: bytes as uppercase hex text and back. Stored values
// are the uppercase hex text of their cipher text.
//
// Only uppercase digits are read: a lowercase 'a' to 'f', like any other
// character that is not '0'-'9' or 'A'-'F', ends the reading of its pair.
// The functions keep no state (their digit tables are built once and only
// read) and may be called from any thread; the caller
// provides every buffer in the size stated.

// Writes the two uppercase hex digits of `byte` and a NUL to out[0..2].
void utilChar2Hex(unsigned char byte, char* out);

// Reads the byte of the two hex digits at in[0..1]: each digit in turn makes
// out = out * 16 + digit until a character that is not an uppercase hex digit
// stops the reading ("G1" gives 0, "1G" gives 1, "0f" gives 0).
void utilHex2Char(const char* in, unsigned char& out);

// Writes the 2 * count hex digits of in[0..count) and a NUL to `out` (which
// holds 2 * count + 1 characters); a count below 1 writes "". Always true.
bool utilCharStr2HexStr(const unsigned char* in, char* out, int count);

// Writes `count` bytes read from the 2 * count characters at `in` to `out`,
// with no terminator; nothing for a count below 1.
void utilHexStr2CharStr(const char* in, unsigned char* out, int count);
