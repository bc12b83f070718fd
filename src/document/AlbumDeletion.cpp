// Deleting objects from the archives.
#include "document/AlbumDeletion.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unordered_map>
#include <unordered_set>

#include "common/system/ProgramProfile.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "document/pagetext/TKDXtesto.h"
#include "document/pictures/PictureViews.h"
#include "document/undo/TKDXbackup.h"
#include "document/undo/TKDXundoIndiciList.h"
#include "platform/KdxMessages.h"
#include "document/undo/TKDXundoList.h"
#include "platform/Streams.h"
#include "platform/Win1252.h"

namespace vellum {

namespace fs = std::filesystem;

namespace {

std::unique_ptr<TKDXoggetto> NewOfKind(int kind) {
  if (kind == testoHtml) return std::make_unique<TKDXtesto>();
  return std::make_unique<TKDXoggetto>();
}

// An unregistered copy of a registered object, owned by the same document.
std::unique_ptr<TKDXoggetto> CopyOf(const TKDXoggetto& object) {
  auto copy = NewOfKind(object.Kind());
  copy->SetOwner(object.Owner());
  copy->SetKind(object.Kind());
  TMemoryStream s;
  object.SaveToStream(s);
  s.SetPosition(0);
  copy->LoadFromStream(s);
  copy->SetIndex(object.Index());
  return copy;
}

std::string Upper(const std::string& s) { return UpperCase1252(s); }

bool InWorkFolder(const std::string& path, const std::string& folder) {
  if (path.empty() || folder.empty()) return false;
  std::error_code ec;
  const fs::path p = fs::weakly_canonical(path, ec);
  if (ec) return false;
  const fs::path f = fs::weakly_canonical(folder, ec);
  if (ec) return false;
  return p.string().rfind(f.string() + "/", 0) == 0;
}

// The undo step of a deletion: copies of every object it changed, put back into the live objects; a
// stored file's working copy is written again from the copy's content.
class DeletionBackup : public TKDXbackup {
 public:
  explicit DeletionBackup(TKDXset& doc) : TKDXbackup(nullptr, 0, "Delete objects"), doc_(doc) { document_ = &doc; }

  void Keep(const TKDXoggetto& object) {
    for (const auto& c : copies_)
      if (c->Kind() == object.Kind() && c->Index() == object.Index()) return;
    copies_.push_back(CopyOf(object));
  }
  // A copy taken earlier, of an object that has changed since.
  void KeepCopy(std::unique_ptr<TKDXoggetto> copy) {
    for (const auto& c : copies_)
      if (c->Kind() == copy->Kind() && c->Index() == copy->Index()) return;
    copies_.push_back(std::move(copy));
  }
  bool Empty() const { return copies_.empty(); }
  // The objects the deletion freed.
  void Freed(ObjectNumber n) { freed_.push_back(n); }
  // Whether every object the deletion freed is still free: a freed place taken by a new object cannot be
  // given back to the deleted one.
  bool StillFree() const {
    for (ObjectNumber n : freed_) {
      const TKDXoggetto* o = doc_.ObjectByNumber(n);
      if (o && !o->IsDeleted()) return false;
    }
    return true;
  }
  // The deletion dialogs let go of the editor's page before each deletion and show it again after: a
  // second deletion must not take the first one's step away.
  bool OutlivesPage() const override { return StillFree(); }

  QObject* Restore() override {
    if (CurrentProgramProfile() == ProgramProfile::Reading) return nullptr;
    // Putting the deleted objects back over the new ones that took their places would lose those.
    if (!StillFree()) {
      copies_.clear();
      return UndoNothingToSelect();
    }
    bool pictureBack = false;
    for (auto& copy : copies_) {
      TKDXoggetto* live = doc_.GetObject(copy->Kind(), copy->Index());
      if (!live) continue;
      TMemoryStream s;
      copy->SaveToStream(s);
      s.SetPosition(0);
      live->LoadFromStream(s);
      live->SetIndex(copy->Index());
      if (live->Kind() == immagine) {
        doc_.DropCachedImage(live);
        pictureBack = true;
      }
      if (live->Kind() == genLink && !live->Path().empty() && !fs::exists(live->Path())) {
        TMemoryStream content;
        if (copy->CopyFirstStreamTo(content)) {
          std::ofstream out(live->Path(), std::ios::binary);
          out.write(reinterpret_cast<const char*>(content.Memory()), static_cast<std::streamsize>(content.Bytes().size()));
        }
      }
    }
    copies_.clear();
    ShowRestoredPages(doc_);
    if (pictureBack) RepaintPictureViews();
    return UndoNothingToSelect();
  }

 private:
  TKDXset& doc_;
  std::vector<std::unique_ptr<TKDXoggetto>> copies_;
  std::vector<ObjectNumber> freed_;
};

}  // namespace

void ShowRestoredPages(TKDXset& doc) {
  doc.Modified = true;
  TKDXundoIndiciList& frames = doc.FrameSetRegistry();
  for (int32_t i = 0; i < frames.Count(); ++i)
    if (QObject* fs = frames.GetControl(i)) PostKdxMessage(fs, MSG_KDX_SHOWPAGE, -2);
}

std::string ReferenceLabel(int code) {
  static const char* const kLabels[] = {"No references", "in text", "in text background", "in table background",
                                        "as header or footer", "as next slide", "in script/html", "as alternative image",
                                        "as/in floating frame", "as/in button", "as/in special link", "in clickable map",
                                        "in \"open window\" object", "in prototype object", "in multimedia object",
                                        "in custom object instance", "in local DB object"};
  return code >= 0 && code < int(std::size(kLabels)) ? kLabels[code] : std::string();
}

ReferenceCopies::ReferenceCopies(TKDXset& doc) {
  for (int kind : {int(testoHtml), int(custom)})
    for (int i = 0, n = doc.ObjectCount(kind); i < n; ++i)
      if (TKDXoggetto* o = doc.GetObject(kind, i); o && !o->IsDeleted()) copies_.push_back(CopyOf(*o));
}

ReferenceCopies::~ReferenceCopies() = default;

std::vector<std::vector<std::string>> ReferenceCopies::Reports(const std::vector<ObjectNumber>& numbers,
                                                               const std::vector<std::string>& names,
                                                               const std::atomic<bool>& stop,
                                                               const std::function<void(int64_t, int64_t)>& progress) const {
  std::vector<std::vector<std::string>> reports(numbers.size());
  for (size_t i = 0; i < numbers.size(); ++i)
    reports[i].push_back("+ \"" + Upper(i < names.size() ? names[i] : std::string()) + "\" is present in/ linked from/ used by:");
  std::unordered_set<ObjectNumber> asked(numbers.begin(), numbers.end());
  std::unordered_map<ObjectNumber, std::vector<size_t>> positions;
  for (size_t i = 0; i < numbers.size(); ++i) positions[numbers[i]].push_back(i);
  // An object whose reading failed on one copy is not looked for in the copies after it.
  std::unordered_set<ObjectNumber> ended;
  const int64_t total = int64_t(copies_.size());
  for (int64_t k = 0; k < total; ++k) {
    if (stop) return reports;
    const TKDXoggetto& c = *copies_[size_t(k)];
    std::unordered_map<ObjectNumber, uint8_t> codes;
    try {
      codes = c.ReferenceCodes(asked);
    } catch (const std::exception&) {
      // Asked one by one, as each number's reading may fail or not.
      for (ObjectNumber n : asked) {
        try {
          if (const uint8_t code = c.RefersTo(n); code > 0) codes.emplace(n, code);
        } catch (const std::exception&) {
          ended.insert(n);
        }
      }
    }
    for (const auto& [n, code] : codes)
      for (size_t i : positions.at(n)) reports[i].push_back("    - " + c.GetName() + "   {" + ReferenceLabel(code) + "}");
    if (!ended.empty()) {
      for (ObjectNumber n : ended) asked.erase(n);
      ended.clear();
    }
    if (progress) progress(k + 1, total);
  }
  for (size_t i = 0; i < numbers.size(); ++i)
    if (reports[i].size() == 1) reports[i] = {"- \"" + Upper(i < names.size() ? names[i] : std::string()) + "\" seems unused"};
  return reports;
}

std::vector<ObjectNumber> DeleteAlbumObjects(TKDXset& doc, const std::vector<ObjectNumber>& numbers,
                                             const std::function<void(int64_t, int64_t)>& progress) {
  auto step = std::make_unique<DeletionBackup>(doc);
  std::vector<TKDXoggetto*> users;
  for (int kind : {int(testoHtml), int(custom)})
    for (int i = 0, n = doc.ObjectCount(kind); i < n; ++i)
      if (TKDXoggetto* o = doc.GetObject(kind, i); o && !o->IsDeleted()) users.push_back(o);
  // Dropping a reference can also delete or change the placed pictures and special links that carried
  // it: copies of those are taken first and kept for the undo step when they changed.
  std::vector<std::pair<TKDXoggetto*, std::unique_ptr<TKDXoggetto>>> carriers;
  for (int kind : {int(immagineNew), int(speclink)})
    for (int i = 0, n = doc.ObjectCount(kind); i < n; ++i)
      if (TKDXoggetto* o = doc.GetObject(kind, i); o && !o->IsDeleted()) carriers.emplace_back(o, CopyOf(*o));
  // One reading of every user finds which of them use which of the objects. Dropping a reference only
  // ever takes references away, so a user found not to use an object before the drops does not use it
  // after them: each object is then dropped from the users found, in the users' order, each asked again
  // as the earlier drops left it.
  const std::unordered_set<ObjectNumber> asked = [&] {
    std::unordered_set<ObjectNumber> s(numbers.begin(), numbers.end());
    s.erase(0);
    return s;
  }();
  const int64_t total = int64_t(users.size()) + int64_t(numbers.size());
  int64_t done = 0;
  std::unordered_map<ObjectNumber, std::vector<TKDXoggetto*>> usersOf;
  for (TKDXoggetto* user : users) {
    try {
      for (const auto& [n, code] : user->ReferenceCodes(asked))
        if (code > 0) usersOf[n].push_back(user);
    } catch (const std::exception&) {
      // A user that cannot be read at once is asked about each object on its own below.
      for (ObjectNumber n : asked) usersOf[n].push_back(user);
    }
    if (progress) progress(++done, total);
  }
  for (ObjectNumber number : numbers) {
    if (number != 0)
      if (const auto it = usersOf.find(number); it != usersOf.end()) {
        for (TKDXoggetto* user : it->second) {
          try {
            if (user->RefersTo(number) > 0) {
              step->Keep(*user);
              user->DropReferencesTo(number);
            }
          } catch (const std::exception&) {
          }
        }
      }
    if (progress) progress(++done, total);
  }
  for (auto& [live, before] : carriers)
    if (!(live->Record() == before->Record()))
      step->KeepCopy(std::move(before));
  std::vector<ObjectNumber> deleted;
  const std::string work = doc.GetWorkFolder();
  for (ObjectNumber number : numbers) {
    if (number == 0) continue;
    TKDXoggetto* o = doc.ObjectByNumber(number);
    if (!o || o->IsDeleted()) continue;
    try {
      step->Keep(*o);
      if (o->Kind() == genLink && InWorkFolder(o->Path(), work)) {
        std::error_code ec;
        fs::remove(o->Path(), ec);
      }
      // A page's reset takes its placed pictures, tables, special links and form fields with it: the
      // undo step keeps them too, or the page would come back without them.
      const std::vector<TKDXoggetto*> with = o->ObjectsResetWith();
      for (TKDXoggetto* w : with) step->Keep(*w);
      o->ResetToDefaults();
      deleted.push_back(number);
      step->Freed(number);
      for (TKDXoggetto* w : with)
        if (w->IsDeleted()) step->Freed(w->Number());
    } catch (const std::exception&) {
    }
  }
  if (!step->Empty()) doc.UndoHistory().PushUndo("Delete objects", std::move(step));
  doc.Modified = true;
  return deleted;
}

}  // namespace vellum
