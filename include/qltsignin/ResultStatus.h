/* The numbers a host reads in the sign-in library's answers, each with a
 * one-line gloss.
 *
 * status: the `status` element of the result documents that "OpenSession",
 * "SignOutUser", "FetchUserCredentials" and "CloseSession" answer with, and
 * of the status messages that a session sends to the caller that opened it.
 *
 * authStatus: the `authStatus` element of "Keyfold_QLTAuthorizeStatus" and
 * "Keyfold_FetchUserCredentialStatus": QLT_AUTH_NO_REQUEST when no request
 * was made, else the result of the request to the QLT server. Besides the
 * named results, every HTTP status from 401 to 599 except 407 is a result
 * of its own (the status the server answered).
 *
 * Constants and static functions only: nothing here is exported, and the
 * glosses are static texts that the caller never frees. Safe on any thread.
 */
#ifndef QLTSIGNIN_RESULT_STATUS_H
#define QLTSIGNIN_RESULT_STATUS_H

/* status */
#define QLT_STATUS_OK 0                   /* done */
#define QLT_STATUS_BAD_INPUT 1            /* payload not XML, or an argument missing or empty */
#define QLT_STATUS_NOT_CREATED 13         /* "OpenSession": no session for this type and payload */
#define QLT_STATUS_SIGN_OUT_UNREADABLE 13 /* "SignOutUser": the payload is not XML */
#define QLT_STATUS_NO_SUCH_SESSION 17     /* no session is open under the sessionID */
#define QLT_STATUS_NOT_RELEASED 19        /* "CloseSession": the session is busy and stays open */
#define QLT_STATUS_NOT_FOUND 25           /* stored credentials not found or not readable */
#define QLT_STATUS_NOT_STORED 26          /* credentials not stored; never reported to a host */
#define QLT_STATUS_NOT_DELETED 27         /* stored credentials not found or not deleted */

/* authStatus */
#define QLT_AUTH_NO_REQUEST (-100000) /* no request was made (see status) */
#define QLT_AUTH_OK 0                 /* authorised: no 401 to 599, no 407 (a 400 too) */
#define QLT_AUTH_TIMED_OUT 2          /* no complete answer in time */
#define QLT_AUTH_INVALID_ARGUMENTS 4  /* empty user name, password or URL */
#define QLT_AUTH_FAILED 5 /* not made, no answer header, cancelled, challenge not answerable */
#define QLT_AUTH_CONNECTION_ERROR 65           /* the connection failed (an errno) */
#define QLT_AUTH_NAME_NOT_RESOLVED 66          /* the host name did not resolve */
#define QLT_AUTH_NET_SERVICES_ERROR 67         /* network services error */
#define QLT_AUTH_HTTP_ERROR 68                 /* the answer was not usable HTTP */
#define QLT_AUTH_PROXY_SETTINGS_ERROR 69       /* the proxy settings cannot be used */
#define QLT_AUTH_OTHER_STREAM_ERROR 70         /* any other failure of the transfer or of TLS */
#define QLT_AUTH_UNKNOWN_ROOT_CERTIFICATE 97   /* the server's certificate is self-signed */
#define QLT_AUTH_NO_ROOT_CERTIFICATE 98        /* the server's certificate has an unknown issuer */
#define QLT_AUTH_CERTIFICATE_EXPIRED 99        /* the server's certificate has expired */
#define QLT_AUTH_PROXY_AUTH_REQUIRED 190       /* the proxy asked for credentials (407) */
#define QLT_AUTH_PROXY_CREDENTIALS_REFUSED 191 /* the proxy refused its credentials */
#define QLT_AUTH_UNAUTHORIZED 401              /* the server refused the user name or password */

/* What a `status` means; "unknown status" for a number the library never
 * sends. 13 has one meaning per command, and the gloss gives both. */
static inline const char* qlt_status_gloss(int status) {
  switch (status) {
    case QLT_STATUS_OK:
      return "done";
    case QLT_STATUS_BAD_INPUT:
      return "payload not readable, or an argument missing or empty";
    case QLT_STATUS_NOT_CREATED:
      return "no session created; for a sign-out: payload not readable";
    case QLT_STATUS_NO_SUCH_SESSION:
      return "no such session";
    case QLT_STATUS_NOT_RELEASED:
      return "session busy, still open";
    case QLT_STATUS_NOT_FOUND:
      return "stored credentials not found or not readable";
    case QLT_STATUS_NOT_STORED:
      return "credentials not stored";
    case QLT_STATUS_NOT_DELETED:
      return "stored credentials not found or not deleted";
    default:
      return "unknown status";
  }
}

/* What an `authStatus` means; "unknown authStatus" for a number the library
 * never sends. */
static inline const char* qlt_auth_status_gloss(int authStatus) {
  switch (authStatus) {
    case QLT_AUTH_NO_REQUEST:
      return "no request made";
    case QLT_AUTH_OK:
      return "authorised";
    case QLT_AUTH_TIMED_OUT:
      return "request timed out";
    case QLT_AUTH_INVALID_ARGUMENTS:
      return "empty user name, password or URL";
    case QLT_AUTH_FAILED:
      return "request failed or cancelled";
    case QLT_AUTH_CONNECTION_ERROR:
      return "connection failed";
    case QLT_AUTH_NAME_NOT_RESOLVED:
      return "server name not resolved";
    case QLT_AUTH_NET_SERVICES_ERROR:
      return "network services error";
    case QLT_AUTH_HTTP_ERROR:
      return "answer not usable as HTTP";
    case QLT_AUTH_PROXY_SETTINGS_ERROR:
      return "proxy settings not usable";
    case QLT_AUTH_OTHER_STREAM_ERROR:
      return "transfer or TLS failed";
    case QLT_AUTH_UNKNOWN_ROOT_CERTIFICATE:
      return "server certificate self-signed";
    case QLT_AUTH_NO_ROOT_CERTIFICATE:
      return "server certificate of an unknown issuer";
    case QLT_AUTH_CERTIFICATE_EXPIRED:
      return "server certificate expired";
    case QLT_AUTH_PROXY_AUTH_REQUIRED:
      return "proxy authentication required";
    case QLT_AUTH_PROXY_CREDENTIALS_REFUSED:
      return "proxy credentials refused";
    case QLT_AUTH_UNAUTHORIZED:
      return "user name or password refused";
    default:
      if (authStatus >= 402 && authStatus <= 599 && authStatus != 407)
        return "refused by the server: its HTTP status";
      return "unknown authStatus";
  }
}

#endif /* QLTSIGNIN_RESULT_STATUS_H */
