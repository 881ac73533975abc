#pragma once
// Reading a parameter file from disk, with a seam between reading the file
// and checking that it stayed as it was read. Qt-free.
#include "params/ParameterFile.h"

#include <functional>

// As LoadParameterFile; `afterRead` runs once the whole file is read, before
// its size, modification time and identity are looked at again (the tests
// change the file there).
bool LoadParameterFile(const std::string& path, ParameterFile& out, std::vector<std::string>& errors,
                       const std::function<void()>& afterRead);
