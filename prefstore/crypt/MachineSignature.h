#pragma once
// The machine signature: a 32-character text that identifies the machine by
// two hardware facts, the seed of the store's second key.
//
//   position 0      the form's marker: in the hardware form the hex digit of
//                   the settings' hardware marker value, in the random form
//                   the settings' random marker
//   positions 1-3   the settings' three signature characters
//   positions 4-17  hardware form: the first 14 characters of md5Base64 of
//                   the address text (12 lowercase hex digits)
//   positions 18-31 hardware form: the first 14 characters of md5Base64 of
//                   the platform serial number
//   positions 4-31  random form: 28 decimal digits
//   position 32     NUL
//
// A missing fact is replaced by the settings' placeholder; only when both are
// missing is the random form made, which differs from second to second (and
// so from process to process). The facts come from platform::MachineFacts;
// the fixed characters from prefstore::StoreSettings.
//
// Free functions without log lines. The random form seeds the C library's
// generator (srand), so it shares that generator with the rest of the process.

// Fills out[0..32] with the signature; always true.
bool GenerateMachineSignature(char* out);

// Writes the primary interface's hardware address as 12 lowercase hex digits
// and a NUL into `out` (at least 13 bytes): 1; 0 when there is no address.
int getPrimaryMACAddressString(char* out);

// Writes the trimmed platform serial number (1 to 23 bytes) and NULs into
// out[0..23]: true; false (out all NULs) when it is missing, blank or longer.
bool getPlatformSerialNumber(char* out);

// Fills out[0..32] with the random form, the generator seeded with the
// current time in seconds.
void generateRandomSignature(char* out);
// The same with the generator seeded with `seed`.
void generateRandomSignature(char* out, unsigned seed);

// '0'-'9' for 0 to 9, 'A'-'F' for 10 to 15, 'U' for anything else.
char nibbleToHexChar(unsigned value);

// snprintf into `out` of `size` bytes.
int formatText(char* out, unsigned size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
