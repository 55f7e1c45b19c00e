#pragma once
// StringUtils: the string operations of the utilities library, static members
// only (no instances, no state).
//
// Texts are byte strings in UTF-8; a "native" text is the same UTF-8 text on
// this system. Most operations take a last untyped argument, the operation's
// own logger (a vorb::Logger or null), first in the utility log chain
// (utils/logging/UtilityLog.h); operations that never log accept it and ignore
// it. Every operation with an out string replaces its whole content.
//
// Thread-safe: nothing here keeps state.

#include <cstdint>
#include <string>
#include <vector>

class StringUtils {
 public:
  StringUtils() = delete;

  // ---- Replacement and gzip --------------------------------------------
  // Neither logs.

  // Replaces every occurrence of `search` in `text`, in place, from the left;
  // text brought in by a replacement is not searched again ("a" by "aa" in
  // "aa" gives "aaaa"). An empty `search` leaves the text unchanged.
  static void Replace(std::string& text, const std::string& search, const std::string& replacement);

  // A copy of text with every occurrence replaced by the rule of Replace.
  // Defined for char.
  template <typename CharT>
  static std::basic_string<CharT> StringFindAndReplace(const std::basic_string<CharT>& text,
                                                       const std::basic_string<CharT>& search,
                                                       const std::basic_string<CharT>& replacement);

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

  // ---- Splitting, joining and package versions --------------------------
  // None of these logs.

  // Four version components, most significant first: 9.0.1.57 is
  // {9, 0, 1, 57}.
  struct PackageVersion {
    int32_t components[4] = {0, 0, 0, 0};
  };

  // pieces = the parts of text between the separators, empty ones included
  // ("a,,b" gives three); returns their number. An empty text gives none; an
  // empty separator gives the text as the one piece.
  static int SplitStrings(std::vector<std::string>& pieces, const std::string& text,
                          const std::string& separator);
  // Appends the parts of text cut at the first separator of the list found
  // in it, again and again on the last part only; returns the number
  // appended. Empty separators are ignored.
  static int SplitStrings(std::vector<std::string>& pieces, const std::string& text,
                          const std::vector<std::string>& separators);
  // The parts with the separator between neighbours.
  static std::string CombineStrings(const std::vector<std::string>& parts,
                                    const std::string& separator);

  // Reads up to four dotted decimal components into version; components the
  // text does not supply keep their values, a piece without digits gives 0.
  // Always true.
  static bool GetPackageVersionFromPackageVersionString(const std::string& text,
                                                        PackageVersion& version);
  // -1 when a is lower, 1 when higher, 0 when equal (numeric, component by
  // component).
  static int ComparePackageVersion(const PackageVersion& a, const PackageVersion& b);

  // ---- Case, formatting, quoting and copying ----------------------------

  // Copies with the ASCII letters folded; every other byte stays.
  static std::string ToLower(const std::string& text);
  static std::string ToUpper(const std::string& text);

  // Appends "," when list is not empty, then value in single quotes with
  // every "'" doubled: O'Brien and then x give 'O''Brien','x'. Returns list.
  static std::string& AppendQuotedString(std::string& list, const std::string& value);

  // True when a character's code, read as unsigned, is 256 or more.
  static bool IsMultiByte(const std::wstring& text);

  // The printf text of format and arguments, cut to at most 4095 bytes; a
  // null format gives "".
  static std::string StdStringFromStringWithFormat(const char* format, ...)
      __attribute__((format(printf, 1, 2)));

  // Copies the NUL-terminated source into destination as strlcpy does (at
  // most destinationSize - 1 bytes, always terminated) and reads no more of
  // source than destinationSize bytes. False, with a WARN line of class
  // "StringUtils", when a pointer is null, destinationSize is 0 or less or
  // sourceLength is 0 (destination untouched), or when source did not fit
  // (destination holds the cut copy). sourceLength is not otherwise used.
  static bool StringCopy(char* destination, int destinationSize, const char* source,
                         int sourceLength, void* logger);

  // "Error ", the number, a blank and the C library's text for it; -1 stands
  // for the calling thread's errno. Never logs.
  static std::string GetLastErrorString(int error);

  // ---- Regular expressions (Perl syntax) --------------------------------
  // An invalid pattern gives false or "" without an exception escaping.
  // Never log.

  // True when the pattern matches somewhere in text.
  static bool MatchRegularExpression(const std::string& pattern, const std::string& text,
                                     bool caseSensitive);
  // text with every match replaced as format says ("$&" the match, "$1" the
  // first group).
  static std::string ReplaceRegularExpression(const std::string& pattern, const std::string& text,
                                              const std::string& format, bool caseSensitive);

  // ---- Base64, GUID and URL encodings -----------------------------------
  // Failure lines are WARN (40) lines of class "StringUtils". A length of 0
  // or less is refused with the invalid-arguments line.

  // Appends the base64 text of the `length` bytes at data (NULs included).
  static bool EncodeDataInBase64(const char* data, int length, std::string& out, void* logger);
  // Decodes the text up to its first NUL, reading at most `length` bytes;
  // out is replaced only when the whole text decodes.
  static bool DecodeBase64Data(const char* text, int length, std::string& out, void* logger);
  // The same into a new array (release it with delete[]): size becomes the
  // number of bytes and, when buffer is not null and the number is above 0,
  // *buffer the array. A null buffer asks for the size alone; nothing decoded
  // leaves *buffer untouched.
  static bool DecodeBase64Data(const char* text, int length, unsigned char** buffer, int& size,
                               void* logger);
  // Replaces a GUID text (braces and hyphens are dropped; each pair of
  // characters is read as a hexadecimal byte, as strtol reads it) by the
  // base64 of its bytes with "-" for "+", "_" for "/" and the last two
  // characters cut: 22 characters for a GUID of 32 digits.
  static bool GUIDToBase64(std::string& text, void* logger);

  // Percent-encodes the whole text (NULs included): only ASCII letters,
  // digits and -_.!~*'() stay; every other byte becomes "%" and two
  // uppercase hexadecimal digits. False, text unchanged, when it is not
  // valid UTF-8. Never logs.
  static bool GetURLEncodedString(std::string& text);
  // Turns every "+" into a blank, then decodes the percent escapes. False,
  // text unchanged, when the text or what it decodes to is not valid UTF-8
  // or a "%" is not followed by two hexadecimal digits. Never logs.
  static bool GetURLDecodedString(std::string& text);
};

template <>
std::string StringUtils::StringFindAndReplace<char>(const std::string& text,
                                                    const std::string& search,
                                                    const std::string& replacement);
