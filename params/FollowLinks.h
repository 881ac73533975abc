#pragma once

#include <string>

// The folder part of `path` ("." for a bare name, "/" for a name at the root).
std::string DirectoryOf(const std::string& path);

// The file `path` names once its symbolic links are followed; the last one
// may not exist yet (a link to a file still to be made). A file written at
// `path` is written there, so that a link stays a link and its target gets
// the new contents; `error` says why when the links cannot be followed.
bool FollowLinks(const std::string& path, std::string& target, std::string& error);
