#include "dialogs/document/HypertextOptions.h"

#include <filesystem>
#include <set>
#include <vector>

#include "common/NameText.h"
#include "document/PageRecord.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "document/protection/TCrypto.h"
#include "platform/IniFile.h"
#include "platform/Streams.h"

namespace vellum {

namespace {
constexpr const char* kSection = "globalpasswords";
constexpr int kPasswordAt = 194;
constexpr int kOpenFullScreenAt = 1786, kForceFullScreenAt = 1785, kImagesAt00At = 1784;

bool Live(const TKDXoggetto* page) { return page && !page->IsDeleted(); }

std::vector<TKDXoggetto*> LivePages(const TKDXset& document) {
  std::vector<TKDXoggetto*> pages;
  for (int i = 0; i < document.ObjectCount(testoHtml); ++i)
    if (TKDXoggetto* p = document.GetObject(testoHtml, i); Live(p)) pages.push_back(p);
  return pages;
}

// Every page counts as changed since the last save.
void MarkAllPagesChanged(TKDXset& document) {
  const int32_t version = document.Header().DocVersion() - 1;
  for (TKDXoggetto* p : LivePages(document))
    if (p->GetVersion() < version) p->SetVersion(version);
}

// The list file with the passwords given, written at once (through a temporary file, owner-only).
bool WritePasswordList(const std::string& listFile, const std::map<int, std::string>& passwords,
                       const std::set<int>& removed) {
  if (listFile.empty()) return false;
  IniDocument list;
  try {
    if (std::error_code ec; std::filesystem::exists(listFile, ec)) {
      const std::vector<uint8_t> bytes = ReadWholeFile(listFile);
      list.Parse(std::string(bytes.begin(), bytes.end()));
    }
  } catch (const EStreamError&) {
    return false;  // a list that cannot be read is not overwritten
  }
  list.EnsureSection(kSection);
  for (const auto& [number, text] : passwords) list.Write(kSection, "pass" + std::to_string(number), text);
  for (int number : removed) list.DeleteKey(kSection, "pass" + std::to_string(number));
  std::string text = list.Serialize();
  try {
    WriteFileAtomically(listFile, text.data(), text.size(), 0600);
  } catch (const EStreamError&) {
    SecureZero(text.data(), text.size());
    return false;
  }
  SecureZero(text.data(), text.size());
  return true;
}
}  // namespace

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
  v.exportPrefix = ToSafeName(h.ExpPrefix());
  v.language = h.Language();
  v.openFullScreen = h.U8(kOpenFullScreenAt) == 1;
  v.forceFullScreen = h.U8(kForceFullScreenAt) == 1;
  v.showToc = h.ShowContentsTree();
  v.imagesAt00 = h.U8(kImagesAt00At) == 1;
  v.coverPage = h.CoverPage();
  v.summaryPage = h.SummaryPage();
  v.headerPage = h.HeaderPage();
  v.footerPage = h.FooterPage();
  v.backgroundColour = h.BackgroundColour();
  v.backgroundImage = h.BackgroundImage() >= 0 ? document.GetObject(immagine, h.BackgroundImage()) : nullptr;
  return v;
}

std::map<int, std::string> ReadPasswordList(const std::string& listFile) {
  std::map<int, std::string> passwords;
  if (listFile.empty()) return passwords;
  const TIniFile list(listFile, 0600);
  for (int n = 1; n <= kMaxPagePasswords; ++n) {
    std::string text = list.ReadString(kSection, "pass" + std::to_string(n), "");
    if (!text.empty()) passwords[n] = std::move(text);
  }
  return passwords;
}

int PagePasswordOf(const TKDXoggetto& page) {
  const uint8_t b = page.Record().U8(kPasswordAt);
  if (b == 0) return 0;
  if (b == 255) return page.TextDecrypted() ? 127 : 0;  // password 127 in clear, or none
  if (b > 128) return b - 128;
  return page.FirstMemoryStream() ? -1 : 0;  // enciphered still (a page without text has nothing to hide)
}

bool DecodeAllPages(TKDXset& document) {
  bool all = true;
  for (TKDXoggetto* p : LivePages(document))
    if (!DecodifIfNeeded(*p)) all = false;
  return all;
}

HypertextOptionsApplied ApplyHypertextOptions(TKDXset& document, const HypertextOptionsValues& before,
                                              const HypertextOptionsValues& after, bool documentWasSaved) {
  HypertextOptionsApplied applied;
  DocumentHeader& h = document.Header();
  h.SetTitle(after.title.substr(0, 79));
  h.SetAuthors(after.authors.substr(0, 79));
  h.SetCompany(after.company.substr(0, 79));
  h.SetCopyright(after.copyright.substr(0, 79));
  h.SetDescription(after.description);
  // Only a bare name: the prefix names files the export writes.
  document.SetExpPrefix(ToSafeName(after.exportPrefix).substr(0, 16));
  h.SetPassword(after.editPassword.substr(0, 16));
  h.SetReadOnly(after.readOnly ? 1 : 0);
  h.SetU8(kOpenFullScreenAt, after.openFullScreen ? 1 : 0);
  h.SetU8(kForceFullScreenAt, after.forceFullScreen ? 1 : 0);
  h.SetShowContentsTree(after.showToc);
  h.SetU8(kImagesAt00At, after.imagesAt00 ? 1 : 0);
  h.SetCoverPage(after.coverPage);
  h.SetSummaryPage(after.summaryPage);
  applied.headerFooterChanged = h.HeaderPage() != after.headerPage || h.FooterPage() != after.footerPage;
  h.SetHeaderPage(after.headerPage);
  h.SetFooterPage(after.footerPage);
  applied.languageChanged = h.Language() != after.language;
  h.SetLanguage(after.language);

  int32_t picture = -1;
  if (after.backgroundImage) {
    if (!after.backgroundImage->Registered()) after.backgroundImage->Register(-1);
    picture = static_cast<int32_t>(after.backgroundImage->Index());
  }
  h.SetBackgroundColour(after.backgroundColour);
  h.SetBackgroundImage(picture);
  if (applied.headerFooterChanged) MarkAllPagesChanged(document);
  if (after.backgroundToAllPages) {
    for (TKDXoggetto* p : LivePages(document)) {
      PageColours colours = PageColours::ReadFrom(p->Record());
      colours.background = after.backgroundColour;
      colours.backgroundPicture = picture;
      colours.WriteTo(p->Record());
    }
    MarkAllPagesChanged(document);
  }
  document.Modified = true;

  if (!after.passwordsShown) return applied;
  std::set<int> usedNow, usedBefore;
  for (const auto& [page, number] : before.pagePasswords)
    if (number > 0) usedBefore.insert(number);
  for (TKDXoggetto* p : LivePages(document)) {
    const auto it = after.pagePasswords.find(static_cast<int32_t>(p->Index()));
    const int number = it != after.pagePasswords.end() ? it->second : PagePasswordOf(*p);
    if (number > 0) usedNow.insert(number);
  }
  std::set<int> removed;
  for (const auto& [number, text] : before.passwords)
    if (!after.passwords.count(number) && !usedNow.count(number) && !usedBefore.count(number) && documentWasSaved)
      removed.insert(number);
  for (int number : usedNow)
    if (!after.passwords.count(number) || after.passwords.at(number).empty()) {
      applied.passwordListWritten = false;  // a page would be protected by a password that is not there
      return applied;
    }
  if (!WritePasswordList(PagePasswordListOf(document), after.passwords, removed)) {
    applied.passwordListWritten = false;
    return applied;
  }
  for (const auto& [index, number] : after.pagePasswords) {
    TKDXoggetto* p = document.GetObject(testoHtml, index);
    if (!Live(p) || PagePasswordOf(*p) < 0 || PagePasswordOf(*p) == number) continue;
    // A page in clear is enciphered with its password when the document is saved.
    p->Record().SetU8(kPasswordAt, number == 0 ? 0 : static_cast<uint8_t>(number | 0x80));
    p->MarkTextDecrypted(number != 0);
  }
  return applied;
}

}  // namespace vellum
