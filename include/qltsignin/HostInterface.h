/*
 * The host boundary of the sign-in library: the structures that cross it in
 * both directions and the callback types of the host.
 *
 * Shared, unchanged, by the library and by any host that loads it. Field order
 * and names are fixed; each compiler's natural layout applies. The layouts of
 * the two platforms this header is built for are pinned below: the original
 * 32-bit one (52-byte MessageStruct) and x86_64 (104 bytes).
 *
 * Ownership: a structure the host passes in belongs to the host and is only
 * read during the call. A structure the library hands to the host's send
 * callback points into the library's own message object and is valid only for
 * the length of that call. A reply text returned with a release function
 * belongs to the receiver until it gives it back through that function.
 */
#ifndef QLTSIGNIN_HOST_INTERFACE_H
#define QLTSIGNIN_HOST_INTERFACE_H

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* One message: a named command with an XML payload, from a source to a target.
 * Flags hold 0 or 1. requestID is read only when version is 2 or more. */
typedef struct MessageStruct {
  int32_t version;
  const char* targetType;
  const char* targetID;
  const char* targetVersion;
  const char* targetInstanceID;
  const char* sourceID;
  const char* sourceVersion;
  const char* sourceInstanceID;
  const char* message;
  const char* xmlData;
  uint8_t isAsync;
  uint8_t enableLog;
  uint8_t mainThread;
  const char* requestID;
  uint8_t isMsgExternal;
} MessageStruct;

/* Gives a text back to whoever allocated it; true in every case. */
typedef bool (*ReleaseFnPtr)(const char* text);

/* Hands a message to the host and returns its reply (or null). When the host
 * writes a release function into the slot, the caller gives the reply back
 * through it once it has copied the text. */
typedef const char* (*SendMessageFnPtr)(MessageStruct* message, ReleaseFnPtr* release);

/* Writes one log line: level (10 trace .. 60 fatal), module, component, two
 * free texts, then a printf format and its arguments. The result is ignored. */
typedef int (*LogMessageFnPtr)(int level, const char* module, const char* component,
                               const char* text1, const char* text2, const char* format, ...);

/* What the host hands to initialize. The library reads these five words only
 * and keeps no pointer to the structure. */
typedef struct InitializationStructure {
  uint32_t word0;
  SendMessageFnPtr sendMessageFnPtr;
  LogMessageFnPtr logMessageFnPtr;
  uint32_t word3;
  uint32_t word4;
} InitializationStructure;

/* The library's three exported entry points, as a host resolves them.
 * initialize: start-up XML text and the host's callbacks; 1 after a start, 0 when either is null.
 * processMessage: one message; returns the reply and writes the release slot (null, or the
 * function that gives an allocated reply back). finalize: a text that is only logged. */
typedef int (*InitializeFnPtr)(const char* arguments, const InitializationStructure* init);
typedef const char* (*ProcessMessageFnPtr)(const MessageStruct* message, ReleaseFnPtr* release);
typedef int (*FinalizeFnPtr)(const char* text);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
#define QLTSIGNIN_STATIC_ASSERT static_assert
#else
#define QLTSIGNIN_STATIC_ASSERT _Static_assert
#endif

#if defined(__i386__)
QLTSIGNIN_STATIC_ASSERT(sizeof(MessageStruct) == 52, "MessageStruct is 52 bytes");
QLTSIGNIN_STATIC_ASSERT(offsetof(MessageStruct, targetType) == 4, "targetType at 4");
QLTSIGNIN_STATIC_ASSERT(offsetof(MessageStruct, xmlData) == 36, "xmlData at 36");
QLTSIGNIN_STATIC_ASSERT(offsetof(MessageStruct, isAsync) == 40, "isAsync at 40");
QLTSIGNIN_STATIC_ASSERT(offsetof(MessageStruct, enableLog) == 41, "enableLog at 41");
QLTSIGNIN_STATIC_ASSERT(offsetof(MessageStruct, mainThread) == 42, "mainThread at 42");
QLTSIGNIN_STATIC_ASSERT(offsetof(MessageStruct, requestID) == 44, "requestID at 44");
QLTSIGNIN_STATIC_ASSERT(offsetof(MessageStruct, isMsgExternal) == 48, "isMsgExternal at 48");
QLTSIGNIN_STATIC_ASSERT(offsetof(InitializationStructure, sendMessageFnPtr) == 4,
                        "send callback at 4");
QLTSIGNIN_STATIC_ASSERT(offsetof(InitializationStructure, logMessageFnPtr) == 8,
                        "log callback at 8");
QLTSIGNIN_STATIC_ASSERT(offsetof(InitializationStructure, word3) == 12, "word3 at 12");
QLTSIGNIN_STATIC_ASSERT(offsetof(InitializationStructure, word4) == 16, "word4 at 16");
#elif defined(__x86_64__)
QLTSIGNIN_STATIC_ASSERT(sizeof(MessageStruct) == 104, "MessageStruct is 104 bytes");
QLTSIGNIN_STATIC_ASSERT(offsetof(MessageStruct, targetType) == 8, "targetType at 8");
QLTSIGNIN_STATIC_ASSERT(offsetof(MessageStruct, xmlData) == 72, "xmlData at 72");
QLTSIGNIN_STATIC_ASSERT(offsetof(MessageStruct, isAsync) == 80, "isAsync at 80");
QLTSIGNIN_STATIC_ASSERT(offsetof(MessageStruct, enableLog) == 81, "enableLog at 81");
QLTSIGNIN_STATIC_ASSERT(offsetof(MessageStruct, mainThread) == 82, "mainThread at 82");
QLTSIGNIN_STATIC_ASSERT(offsetof(MessageStruct, requestID) == 88, "requestID at 88");
QLTSIGNIN_STATIC_ASSERT(offsetof(MessageStruct, isMsgExternal) == 96, "isMsgExternal at 96");
QLTSIGNIN_STATIC_ASSERT(offsetof(InitializationStructure, sendMessageFnPtr) == 8,
                        "send callback at 8");
QLTSIGNIN_STATIC_ASSERT(offsetof(InitializationStructure, logMessageFnPtr) == 16,
                        "log callback at 16");
QLTSIGNIN_STATIC_ASSERT(offsetof(InitializationStructure, word3) == 24, "word3 at 24");
QLTSIGNIN_STATIC_ASSERT(offsetof(InitializationStructure, word4) == 28, "word4 at 28");
#endif

#endif /* QLTSIGNIN_HOST_INTERFACE_H */
