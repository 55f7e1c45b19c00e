#pragma once
// StringUtils: the string operations of the utilities library, static members
// only (no instances, no state).
//
// Texts are byte strings in UTF-8; a "native" text is the same UTF-8 text on
// this system. Most operations take a last untyped argument, the operation's
// own logger (a vorb::Logger or null), first in the utility log chain
// (utils/strings/UtilityLog.h); operations that never log accept it and ignore
// it. Every operation with an out string replaces its whole content.
//
// Thread-safe: nothing here keeps state.

#include <cstdint>
#include <string>

class StringUtils {
 public:
  StringUtils() = delete;

  // ---- Replacement and gzip --------------------------------------------
  // Neither logs.

  // Replaces every occurrence of `search` in `text`, in place, from the left;
  // text brought in by a replacement is not searched again ("a" by "aa" in
  // "aa" gives "aaaa"). An empty `search` leaves the text unchanged.
  static void Replace(std::string& text, const std::string& search, const std::string& replacement);

  // Inflates the first gzip member of `input` into `output` (NUL bytes
  // included); bytes after that member are ignored. Empty input gives an
  // empty output and true. False, with `output` empty, for input that is not
  // gzip data, is cut short, or would inflate to more than 64 MiB.
  static bool GunzipString(const std::string& input, std::string& output);

  // ---- Text conversions --------------------------------------------------
  // None of these logs; the logger arguments have no effect.

  // Copies of the text (native and UTF-8 text are the same here); a null C
  // text gives "". True.
  static bool NativeToUTF8(const char* text, std::string& out, void* logger);
  static bool NativeToUTF8(const std::string& text, std::string& out, void* logger);
  static std::string NativeToUTF8(const std::string& text, void* logger);
  static bool UTF8ToNative(const char* text, std::string& out, void* logger);
  static bool UTF8ToNative(const std::string& text, std::string& out, void* logger);
  static std::string UTF8ToNative(const std::string& text, void* logger);

  // out = the text in Unicode Normalization Form C; a null text gives "".
  // False, with out unchanged, when the text is not valid UTF-8.
  static bool UTF8ToNFCNative(const char* text, std::string& out, void* logger);
  static bool UTF8ToNFCNative(const std::string& text, std::string& out, void* logger);

  // The decimal number at the start of the text, as atoi and atoll read it:
  // leading white space, an optional sign, digits up to the first other
  // character; 0 without digits. Values beyond the result type saturate.
  static int UTF8ToInt(const std::string& text, void* logger);
  static int NativeStringToInt(const std::string& text, void* logger);
  static int64_t UTF8ToLong(const std::string& text, void* logger);
  // Hexadecimal when the text starts with "0x" or "0X" (at its very first
  // character), else decimal as UTF8ToLong; 0 without digits. Hexadecimal
  // values beyond the result type saturate as well.
  static int64_t NativeStringToLong(const std::string& text, void* logger);

  // "%d", "%ld", "%lld" and "%f" (six decimals, every integer digit). True.
  static bool IntToNativeString(int value, std::string& out, void* logger);
  static std::string IntToNativeString(int value);
  static std::string IntToUTF8(int value);
  static std::string LongToUTF8(long value);
  static bool LongToNativeString(int64_t value, std::string& out);
  static bool DoubleToNativeString(double value, std::string& out);

  // "0x" and the address in lowercase hexadecimal without leading zeros
  // ("0x0" for null). True.
  static bool PtrToNativeStr(const void* pointer, std::string& out, void* logger);
  // The address of such a text ("0x" or "0X" prefix; more than 64 bits give
  // the highest address), else the decimal number of the text; null without
  // digits.
  static void* NativeStrToPtr(const std::string& text, void* logger);

  // out = a new UUID as 36 uppercase characters, groups 8-4-4-4-12. True.
  static bool GUIDString(std::string& out);

  // The text without its leading and trailing characters that belong to
  // `characters`; "" when all of them do; an empty set changes nothing.
  static std::string Trim(const std::string& text, const std::string& characters);
};
