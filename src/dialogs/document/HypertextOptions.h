// The e-book's own settings (its header) and its numbered page passwords, as the hypertext options
// dialog shows and edits them, and how an edited set is put into the document.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "document/protection/PagePasswords.h"

namespace vellum {

class TKDXoggetto;
class TKDXset;

struct HypertextOptionsValues {
  // "Information"
  std::string title, authors, company, copyright, description;
  int32_t docVersion = 0;  // shown only
  bool readOnly = false;
  std::string editPassword;
  std::string exportPrefix;
  uint16_t language = 0;
  bool openFullScreen = false, forceFullScreen = false, showToc = false, imagesAt00 = false;

  // "Page settings, background": page numbers (-1: no header or footer page)
  int32_t coverPage = 0, summaryPage = 0, headerPage = -1, footerPage = -1;
  int32_t backgroundColour = 0;
  // The picture new pages take; one chosen from outside is not registered yet (Apply registers it).
  TKDXoggetto* backgroundImage = nullptr;
  // "This background for all hypertext" was confirmed: every page takes the background on OK.
  bool backgroundToAllPages = false;

  // "Password": texts by number (1 to 127) and each page's password number by page index (0 none).
  // Pages whose protected text could not be read are not in pagePasswords: they keep what they have.
  bool passwordsShown = false;  // false: the password tab was never prepared and nothing below counts
  std::map<int, std::string> passwords;
  std::map<int32_t, int> pagePasswords;
};

// Whether after puts into the document nothing that before does not hold already (the shown-only
// version and whether the password tab was prepared do not count).
bool SameHypertextOptions(const HypertextOptionsValues& before, const HypertextOptionsValues& after);

// The header's settings of the document (the password part empty).
HypertextOptionsValues ReadHypertextOptions(const TKDXset& document);

struct HypertextOptionsApplied {
  bool headerFooterChanged = false;
  bool languageChanged = false;
  bool passwordListWritten = true;  // false: the list could not be written and no page changed password
};

// Puts after into the document. The password list is written (owner-only) before any page's password
// byte changes, so no page is ever protected by a password the list does not hold. A password deleted
// is taken out of the list only when no page uses it now, none used it when the dialog opened, and the
// document had no unsaved changes then: a saved file may still hold pages enciphered with it.
HypertextOptionsApplied ApplyHypertextOptions(TKDXset& document, const HypertextOptionsValues& before,
                                              const HypertextOptionsValues& after, bool documentWasSaved);

}  // namespace vellum
