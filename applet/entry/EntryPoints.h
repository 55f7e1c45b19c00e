#pragma once
// The library's three entry points, with C linkage under exactly these names
// (the types of include/qltsignin/HostInterface.h: InitializeFnPtr,
// ProcessMessageFnPtr, FinalizeFnPtr).
//
// No exception leaves them: a failure inside answers as a failure does (0, or
// an empty reply with no release function). They run on whatever thread the
// host calls them on, any number at once: initialize and finalize run one at a
// time, and processMessage reads what they write under a reader lock, never
// half-written, without waiting for other processMessage calls.

#include <type_traits>

#include "qltsignin/Export.h"
#include "qltsignin/HostInterface.h"

extern "C" {

// Stores the host's log callback, logs the start-up text and initialises the
// processor. 0 when either argument is null (nothing is stored or logged),
// else the processor's result (1, also for a document that does not parse).
VORB_EXPORT int initialize(const char* arguments, const InitializationStructure* init);

// Dispatches one message and returns its reply. The release slot (may be
// null) becomes ReleaseOutputText when the reply was allocated for the host,
// else null. "InvalidArguments" for a null structure or a null text among
// targetType..xmlData; "" for a message no handler takes.
VORB_EXPORT const char* processMessage(const MessageStruct* message, ReleaseFnPtr* release);

// Logs the text and finalises the processor: its result (1), or 0 for a null
// text (nothing is finalised or logged).
VORB_EXPORT int finalize(const char* text);

}  // extern "C"

// The definitions must keep the types a host resolves them as.
static_assert(std::is_same<decltype(&initialize), InitializeFnPtr>::value,
              "initialize has the type InitializeFnPtr");
static_assert(std::is_same<decltype(&processMessage), ProcessMessageFnPtr>::value,
              "processMessage has the type ProcessMessageFnPtr");
static_assert(std::is_same<decltype(&finalize), FinalizeFnPtr>::value,
              "finalize has the type FinalizeFnPtr");
