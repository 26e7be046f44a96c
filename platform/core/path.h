#pragma once

#include <string>

// A name made a full path: surrounding double quotes removed, a relative name taken from the
// current folder, "." parts and repeated slashes dropped. ".." and symbolic links are kept as
// they are, so the name leads where the system would take it. Empty for an empty name.
std::string AfxFullPath(const std::string& name);
// The same, with the cause when there is no full path: ENOENT for an empty name, or why the
// current folder is unknown. 0 on success.
int AfxFullPathOrError(const std::string& name, std::string& full);

// The file that opening the full path for writing would reach: the folder resolved by the
// file system, then links of the last part followed, a dangling one to where it points.
// 0 with target set, or the errno that open would meet.
int AfxResolveSaveTarget(const std::string& fullPath, std::string& target);

// True when both names denote the same file as this file system sees it (device and inode),
// or, when either does not exist, when the full paths are the same text.
bool AfxComparePath(const std::string& a, const std::string& b);

// The running executable's own path (links followed), empty when the system does not say.
std::string AfxExecutablePath();

// The file name without its folder.
std::string AfxGetFileName(const std::string& path);

// The folder and the folders above it made where missing, each private to the user (0700):
// they hold settings and recovered events. True when dir is a folder afterwards.
bool AfxMakePrivateFolders(const std::string& dir);
