// The library of objects the program makes for the user ("Custom/default.cus" in the data folder), and
// telling it from one the user has put objects into.
#pragma once
#include <string>

namespace vellum {

class TKDXset;

// The library the program makes when none is there: empty, saved under the file's name (format 2).
// False when it could not be saved.
bool SaveNewObjectLibrary(TKDXset& library, const std::string& file);

// The user's library in the data folder ("Custom/default.cus" there), whether or not it exists.
std::string UserObjectLibraryPath();

// Whether the file holds, byte for byte, what SaveNewObjectLibrary makes under its name: the user never
// put anything into it. False when it cannot be read, or is no regular file.
bool ObjectLibraryAsMade(const std::string& file);

}  // namespace vellum
