#pragma once
// The rights of the current user, in the native layer.
//
// Stateless, no log lines, any thread.

// True when the login user (platform/users/Users.h: getlogin's name, else the
// real user id's passwd entry) belongs to the administrators' group, the
// "admin_group" setting (default "sudo"), or to a group named "admin". The
// effective group id counts as one of the user's groups. False when there is
// no login user or the group list cannot be read.
bool utilIsUserAdmin();

// True when the effective user id is 0.
bool utilIsUserRoot();
