#pragma once
// SignInSession_Type: the kind of session asked for at "OpenSession", read
// from the decimal text of its sessionType argument. 1 is the QLT server
// sign-in session; no other value denotes a kind.

enum SignInSession_Type : int {
  kQLTSignInSession = 1,
};
