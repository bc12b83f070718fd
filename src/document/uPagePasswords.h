// Page password lists: the numbered passwords of a document, kept in an INI file beside it.
#pragma once
#include <string>

namespace vellum {

// The list file a document's pages use. The authoring program uses the container's current list
// (its PasswordListName: "tmppass.vkp" in the work folder until the first save, then the document's
// name with ".vkp"); the reading program uses the document's file name with ".vzp". Empty when there
// is none (a reading document without a file name).
std::string PasswordListFile(const std::string& passwordListName, const std::string& kdxFileName);

// The text of password N (N and N - 128 name the same password); empty unless 0 < N < 255 and the
// list holds a value. The reading program asks for a password its list lacks (masked input box)
// and stores the answer, an empty one too, so it asks once.
std::string ReadPagePassword(int n, const std::string& listFile);

// Keeps the key of password N in the list with an empty value.
void ErasePagePassword(int n, const std::string& listFile);

}  // namespace vellum
