#include "platform/paths/PathRules.h"

#include <vector>

#include "platform/users/Users.h"

namespace platform {

std::string CleanPath(const std::string& path) {
  std::string cleaned;
  cleaned.reserve(path.size());
  for (char c : path) {
    if (c == '/' && !cleaned.empty() && cleaned.back() == '/') continue;
    cleaned += c;
  }
  // The loop has already collapsed slash runs, so at most one trailing slash is left; the size
  // test keeps "/" itself.
  if (cleaned.size() > 1 && cleaned.back() == '/') cleaned.pop_back();
  return cleaned;
}

std::string AppendingPathComponent(const std::string& path, const std::string& component) {
  if (path.empty()) return CleanPath(component);
  if (component.empty()) return CleanPath(path);
  return CleanPath(path + "/" + component);
}

std::string DeletingLastPathComponent(const std::string& path) {
  std::string cleaned = CleanPath(path);
  if (cleaned == "/") return cleaned;
  size_t slash = cleaned.rfind('/');
  if (slash == std::string::npos) return "";
  if (slash == 0) return "/";
  return cleaned.substr(0, slash);
}

std::string LastPathComponent(const std::string& path) {
  std::string cleaned = CleanPath(path);
  if (cleaned == "/") return cleaned;
  size_t slash = cleaned.rfind('/');
  return slash == std::string::npos ? cleaned : cleaned.substr(slash + 1);
}

namespace {

// Position of the extension's dot in the cleaned path, or npos.
size_t ExtensionDot(const std::string& cleaned) {
  size_t nameStart = cleaned.rfind('/');
  nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
  size_t dot = cleaned.rfind('.');
  // Rejects a dot that starts the name and a dot in an earlier folder: in "/a.b/c" the dot is at 2
  // and the name starts at 5, so there is no extension.
  if (dot == std::string::npos || dot <= nameStart) return std::string::npos;
  return dot;
}

}  // namespace

std::string PathExtension(const std::string& path) {
  std::string cleaned = CleanPath(path);
  size_t dot = ExtensionDot(cleaned);
  return dot == std::string::npos ? "" : cleaned.substr(dot + 1);
}

std::string DeletingPathExtension(const std::string& path) {
  std::string cleaned = CleanPath(path);
  size_t dot = ExtensionDot(cleaned);
  return dot == std::string::npos ? cleaned : cleaned.substr(0, dot);
}

std::optional<std::string> AppendingPathExtension(const std::string& path,
                                                  const std::string& extension) {
  if (extension.find('/') != std::string::npos) return std::nullopt;
  std::string cleaned = CleanPath(path);
  if (cleaned.empty() || cleaned == "/") return std::nullopt;
  return cleaned + "." + extension;
}

namespace {

// The path without its trailing "/" characters; "" when it holds only "/".
std::string WithoutTrailingSlashes(const std::string& path) {
  size_t end = path.find_last_not_of('/');
  return end == std::string::npos ? "" : path.substr(0, end + 1);
}

}  // namespace

std::string PosixDirName(const std::string& path) {
  if (path.empty()) return ".";
  std::string trimmed = WithoutTrailingSlashes(path);
  if (trimmed.empty()) return "/";
  size_t slash = trimmed.rfind('/');
  if (slash == std::string::npos) return ".";
  // Trimmed again because the cut may fall inside a run of slashes: "a//b" is cut to "a/" and
  // gives "a", while "//a" is cut to "/" and gives "/".
  std::string parent = WithoutTrailingSlashes(trimmed.substr(0, slash));
  return parent.empty() ? "/" : parent;
}

std::string PosixBaseName(const std::string& path) {
  if (path.empty()) return ".";
  std::string trimmed = WithoutTrailingSlashes(path);
  if (trimmed.empty()) return "/";
  size_t slash = trimmed.rfind('/');
  return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

bool IsUsableBaseFolder(const std::string& path) {
  return !path.empty() && path[0] == '/' && CleanPath(path) != "/";
}

bool IsPlainFileName(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos &&
         name.find("..") == std::string::npos;
}

std::string ExpandingTildeInPath(const std::string& path) {
  if (path.empty() || path[0] != '~') return path;
  size_t slash = path.find('/');
  // For "~bob/x" the slash is at 4, so the name is the 3 characters after the tilde; without a
  // slash it runs to the end.
  std::string user = path.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
  std::string home;
  if (user.empty()) {
    home = EffectiveUserHome();
  } else if (std::optional<UserAccount> account = LookupUser(user)) {
    home = account->home;
  }
  if (home.empty()) return path;
  // The home is cleaned so that "/home/bob/" does not double the slash that begins the remainder;
  // the remainder itself is appended uncleaned.
  return slash == std::string::npos ? home : CleanPath(home) + path.substr(slash);
}

std::string StandardizingPath(const std::string& path) {
  std::string expanded = ExpandingTildeInPath(path);
  if (expanded.empty()) return expanded;
  bool absolute = expanded[0] == '/';
  std::vector<std::string> components;
  size_t start = 0;
  // Ends because start moves one past each slash found, or past the end after the last component:
  // for "/a/b" it takes the values 0, 1, 3 and 5, and 5 exceeds the size of 4.
  while (start <= expanded.size()) {
    size_t slash = expanded.find('/', start);
    if (slash == std::string::npos) slash = expanded.size();
    std::string component = expanded.substr(start, slash - start);
    start = slash + 1;
    if (component.empty() || component == ".") continue;
    if (component == ".." && absolute) {
      // With nothing left to remove, ".." is dropped, so "/../a" gives "/a". Symbolic links are
      // not consulted, so the result can name a different place than the kernel would reach.
      if (!components.empty()) components.pop_back();
      continue;
    }
    components.push_back(component);
  }
  std::string standard;
  for (const std::string& component : components) {
    // A relative path gets no slash before its first component, which would make it absolute.
    if (!standard.empty() || absolute) standard += '/';
    standard += component;
  }
  // No component survived: "/a/.." comes back as the root, and a relative path made only of dots
  // and slashes as the current folder.
  if (standard.empty()) return absolute ? "/" : ".";
  return standard;
}

}  // namespace platform
