// The hypertext options dialog's values read from the document and put back through its services.
#include "dialogs/document/HypertextOptions.h"

#include <set>

#include "common/NameText.h"
#include "document/DocumentPages.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "document/protection/PagePasswords.h"

namespace vellum {

// The password part stays at its defaults here; the dialog fills it when its password tab is first
// prepared, so passwordsShown comes back false.
HypertextOptionsValues ReadHypertextOptions(const TKDXset& document) {
  const DocumentHeader& h = document.Header();
  HypertextOptionsValues v;
  v.title = h.Title();
  v.authors = h.Authors();
  v.company = h.Company();
  v.copyright = h.Copyright();
  v.description = h.Description();
  v.docVersion = h.DocVersion();
  v.readOnly = h.ReadOnly() != 0;
  v.editPassword = h.Password();
  // The prefix is cleaned on reading in the same way as on OK, so a stored prefix that needed
  // cleaning does not count as a change by itself.
  v.exportPrefix = ToSafeName(h.ExpPrefix());
  v.language = h.Language();
  v.openFullScreen = h.OpenFullScreen();
  v.forceFullScreen = h.ForceFullScreen();
  v.showToc = h.ShowContentsTree();
  v.imagesAt00 = h.ImagesAt00();
  v.coverPage = h.CoverPage();
  v.summaryPage = h.SummaryPage();
  v.headerPage = h.HeaderPage();
  v.footerPage = h.FooterPage();
  v.backgroundColour = h.BackgroundColour();
  // A negative index in the header means no picture, and GetObject is not asked for it.
  v.backgroundImage = h.BackgroundImage() >= 0 ? document.GetObject(immagine, h.BackgroundImage()) : nullptr;
  return v;
}

bool SameHypertextOptions(const HypertextOptionsValues& a, const HypertextOptionsValues& b) {
  // Filling all pages counts as a change even when colour and picture equal the header's, because
  // single pages may have backgrounds of their own.
  if (b.backgroundToAllPages) return false;
  if (b.passwordsShown && (a.passwords != b.passwords || a.pagePasswords != b.pagePasswords)) return false;
  return a.title == b.title && a.authors == b.authors && a.company == b.company && a.copyright == b.copyright &&
         a.description == b.description && a.readOnly == b.readOnly && a.editPassword == b.editPassword &&
         a.exportPrefix == b.exportPrefix && a.language == b.language && a.openFullScreen == b.openFullScreen &&
         a.forceFullScreen == b.forceFullScreen && a.showToc == b.showToc && a.imagesAt00 == b.imagesAt00 &&
         a.coverPage == b.coverPage && a.summaryPage == b.summaryPage && a.headerPage == b.headerPage &&
         a.footerPage == b.footerPage && a.backgroundColour == b.backgroundColour &&
         a.backgroundImage == b.backgroundImage;
}

HypertextOptionsApplied ApplyHypertextOptions(TKDXset& document, const HypertextOptionsValues& before,
                                              const HypertextOptionsValues& after, bool documentWasSaved) {
  HypertextOptionsApplied applied;
  DocumentHeader& h = document.Header();
  // Texts are cut again here, so the lengths hold for a caller other than the dialog too.
  h.SetTitle(after.title.substr(0, 79));
  h.SetAuthors(after.authors.substr(0, 79));
  h.SetCompany(after.company.substr(0, 79));
  h.SetCopyright(after.copyright.substr(0, 79));
  h.SetDescription(after.description);
  // Only a bare name: the prefix names files the export writes.
  document.SetExpPrefix(ToSafeName(after.exportPrefix).substr(0, 16));
  h.SetPassword(after.editPassword.substr(0, 16));
  h.SetReadOnly(after.readOnly ? 1 : 0);
  h.SetOpenFullScreen(after.openFullScreen);
  h.SetForceFullScreen(after.forceFullScreen);
  h.SetShowContentsTree(after.showToc);
  h.SetImagesAt00(after.imagesAt00);
  h.SetCoverPage(after.coverPage);
  h.SetSummaryPage(after.summaryPage);
  // Compared before the setters below overwrite the old numbers; the language is handled the same
  // way.
  applied.headerFooterChanged = h.HeaderPage() != after.headerPage || h.FooterPage() != after.footerPage;
  h.SetHeaderPage(after.headerPage);
  h.SetFooterPage(after.footerPage);
  applied.languageChanged = h.Language() != after.language;
  h.SetLanguage(after.language);

  int32_t picture = -1;
  if (after.backgroundImage) {
    // A picture from outside gets its index only by registration, so this must come before Index()
    // is read for the header.
    if (!after.backgroundImage->Registered()) after.backgroundImage->Register(-1);
    picture = static_cast<int32_t>(after.backgroundImage->Index());
  }
  h.SetBackgroundColour(after.backgroundColour);
  h.SetBackgroundImage(picture);
  if (applied.headerFooterChanged) MarkAllPagesChanged(document);
  if (after.backgroundToAllPages) SetBackgroundOfAllPages(document, after.backgroundColour, picture);
  document.Modified = true;

  // The header settings are in the document by now; whatever stops the password part below leaves
  // them applied.
  if (!after.passwordsShown) return applied;
  std::set<int> usedNow, usedBefore;
  for (const auto& [page, number] : before.pagePasswords)
    if (number > 0) usedBefore.insert(number);
  for (TKDXoggetto* p : LivePages(document)) {
    // A page missing from the edited map counts with the password it has now, so its number is
    // still seen as in use.
    const auto it = after.pagePasswords.find(static_cast<int32_t>(p->Index()));
    const int number = it != after.pagePasswords.end() ? it->second : PagePasswordOf(*p);
    if (number > 0) usedNow.insert(number);
  }
  std::set<int> removed;
  // With 1, 2 and 3 listed before and only 1 now, where a page used 2 at opening and none used 3,
  // only 3 is removed, and only if the document was saved. Number 2 stays in the list.
  for (const auto& [number, text] : before.passwords)
    if (!after.passwords.count(number) && !usedNow.count(number) && !usedBefore.count(number) && documentWasSaved)
      removed.insert(number);
  for (int number : usedNow)
    if (!after.passwords.count(number) || after.passwords.at(number).empty()) {
      applied.passwordListWritten = false;  // a page would be protected by a password that is not there
      return applied;
    }
  if (!WritePagePasswordList(PagePasswordListOf(document), after.passwords, removed)) {
    applied.passwordListWritten = false;
    return applied;
  }
  for (const auto& [index, number] : after.pagePasswords) {
    // Pages deleted since or already holding the number are skipped, so only real changes reach
    // SetPagePassword.
    TKDXoggetto* p = document.GetObject(testoHtml, index);
    if (p && !p->IsDeleted() && PagePasswordOf(*p) != number) SetPagePassword(*p, number);
  }
  return applied;
}

}  // namespace vellum
