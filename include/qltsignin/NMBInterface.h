/* The plain function interface of the preferences store: encrypted records
 * of four texts (domain, sub-domain, key, value) in one SQLite file.
 *
 * A caller creates a reference with nmb_createLibRef, uses it on one thread
 * at a time and releases it with nmb_freeLibRef. Every non-empty value is
 * stored encrypted; nmb_getValueForKey gives it back decrypted. Results are
 * the NMB_ codes below.
 *
 * References may live on several threads and in several processes at once;
 * they share the file through SQLite's locking. */
#ifndef QLTSIGNIN_NMB_INTERFACE_H
#define QLTSIGNIN_NMB_INTERFACE_H

#include "qltsignin/Export.h"

#ifndef __cplusplus
#include <stdbool.h>
#endif

/* Result codes of the nmb_ functions. */
#define NMB_OK 0                  /* success */
#define NMB_ERROR (-1)            /* the store could not be opened, read, written or closed */
#define NMB_INVALID_ARGUMENT (-3) /* an argument is null or not valid */
#define NMB_BUFFER_TOO_SMALL (-4) /* the value does not fit; *size holds the size needed */
#define NMB_NO_RECORD (-8)        /* no record matches */
#define NMB_DELETE_FAILED (-9)    /* the records could not be deleted */
#define NMB_UNDECRYPTABLE (-10)   /* the stored value did not decrypt and has been deleted */

#ifdef __cplusplus
extern "C" {
#endif

/* One record of a listing. A text that was not asked for, or is empty, is
 * null. Lists end with a null slot and belong to the reference that returned
 * them: valid until its next nmb_getRecordsForFields or nmb_freeLibRef. */
typedef struct NMBData {
  char* domain;
  char* subDomain;
  char* key;
  char* value;
} NMBData;

struct NMBLibStruct;

/* A reference on the store file at dbPath, or, for null, the user's store
 * file (<Application Support>/Zorvan/VORB/nmb.db); null on failure. */
VORB_EXPORT struct NMBLibStruct* nmb_createLibRef(const char* dbPath);

/* Releases *ref and sets it to null: NMB_OK; a null ref or *ref is NMB_OK as
 * well. NMB_ERROR when the database cannot be closed (the reference stays). */
VORB_EXPORT int nmb_freeLibRef(void** ref);

/* The value of one record, decrypted when decrypt is true. With valueBuf
 * null, *size receives the value's length + 1. Otherwise the value and NULs
 * fill the *size bytes of *valueBuf; a smaller buffer gives NMB_BUFFER_TOO_SMALL and the
 * needed size in *size. NMB_OK, NMB_ERROR, NMB_INVALID_ARGUMENT,
 * NMB_BUFFER_TOO_SMALL, NMB_NO_RECORD, NMB_UNDECRYPTABLE. */
VORB_EXPORT int nmb_getValueForKey(struct NMBLibStruct* ref, const char* domain,
                                   const char* subDomain, const char* key, char** valueBuf,
                                   unsigned int* size, bool decrypt);

/* Stores (or replaces) one record; an empty value is stored empty. NMB_OK,
 * NMB_ERROR, NMB_INVALID_ARGUMENT. */
VORB_EXPORT int nmb_setValueForKey(struct NMBLibStruct* ref, const char* domain,
                                   const char* subDomain, const char* key, const char* value);

/* Lists the one column fieldName ("domain", "subDomain", "key" or "value")
 * of the records of the domain and sub-domain (and key, when not null) into
 * *out. Values come back as stored. NMB_OK, NMB_ERROR,
 * NMB_INVALID_ARGUMENT, NMB_NO_RECORD. */
VORB_EXPORT int nmb_getRecordsForFields(struct NMBLibStruct* ref, const char* fieldName,
                                        const char* domain, const char* subDomain, const char* key,
                                        NMBData*** out);

/* Deletes the record of the key, or with key null every record of the
 * domain and sub-domain; nothing to delete is a success. NMB_OK,
 * NMB_ERROR, NMB_INVALID_ARGUMENT, NMB_DELETE_FAILED. */
VORB_EXPORT int nmb_deleteRecordForFields(struct NMBLibStruct* ref, const char* domain,
                                          const char* subDomain, const char* key);

/* Does nothing. */
VORB_EXPORT void nmb_shutdown(void);

#ifdef __cplusplus
}
#endif

#endif /* QLTSIGNIN_NMB_INTERFACE_H */
