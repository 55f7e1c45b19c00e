#pragma once
// The path rules of the original platform's string class, for POSIX paths.
//
// Every operation first cleans its input the way that class does: runs of "/"
// become one "/", and a trailing "/" is dropped unless the path is "/" itself.
// A name that starts with "." and holds no other "." (".tiff") has no
// extension. These functions touch no file system and are thread-safe;
// StandardizingPath alone reads the environment and the passwd file for "~".

#include <optional>
#include <string>

namespace platform {

// "a//b/" -> "a/b"; "/" and "" stay as they are.
std::string CleanPath(const std::string& path);

// "/tmp" + "x" -> "/tmp/x"; "/tmp/" + "x" -> "/tmp/x"; "" + "x" -> "x"; "/" + "x" -> "/x".
std::string AppendingPathComponent(const std::string& path, const std::string& component);

// "/tmp/x" -> "/tmp"; "/tmp/" -> "/"; "/tmp" -> "/"; "/" -> "/"; "x" -> "".
std::string DeletingLastPathComponent(const std::string& path);

// "/tmp/x.tiff" -> "x.tiff"; "/tmp/" -> "tmp"; "/" -> "/"; "" -> "".
std::string LastPathComponent(const std::string& path);

// "/tmp/x.tiff" -> "tiff"; "/tmp/x" -> ""; ".tiff" -> ""; "x..tiff" -> "tiff".
std::string PathExtension(const std::string& path);

// "/tmp/x.tiff" -> "/tmp/x"; "x..tiff" -> "x."; ".tiff" -> ".tiff"; "/tmp/" -> "/tmp".
std::string DeletingPathExtension(const std::string& path);

// "/tmp/x" + "tiff" -> "/tmp/x.tiff"; "/tmp/" + "tiff" -> "/tmp.tiff".
// Nothing when the extension holds a "/" or the path has no name to extend
// ("", "/").
std::optional<std::string> AppendingPathExtension(const std::string& path,
                                                  const std::string& extension);

// POSIX dirname and basename, as the C library's libgen functions answer
// (without touching their argument): "a/b/" -> "a" and "b"; "a" -> "." and
// "a"; "/a" -> "/" and "a"; "/" -> "/" and "/"; "" -> "." and ".".
std::string PosixDirName(const std::string& path);
std::string PosixBaseName(const std::string& path);

// A folder that paths may be built on: absolute and not the root folder.
bool IsUsableBaseFolder(const std::string& path);

// A name that may be joined to a folder as one entry of it: not empty, and
// holding neither "/" nor "..".
bool IsPlainFileName(const std::string& name);

// A leading "~" becomes the effective user's home folder, "~name" that user's
// (platform/users/Users.h); the path is left as it is when the home is
// unknown. "~/a" -> "<home>/a"; "a~" -> "a~".
std::string ExpandingTildeInPath(const std::string& path);

// The standard form of a path: the tilde expanded as above, "." and empty
// components dropped, ".." resolved by name in absolute paths ("/.." is "/")
// and kept in relative ones, no trailing "/".
// "~/a//./b/" -> "<home>/a/b"; "/a/b/../c" -> "/a/c"; "a/../b" -> "a/../b";
// "./" -> "."; "" -> "".
std::string StandardizingPath(const std::string& path);

}  // namespace platform
