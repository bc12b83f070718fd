// One command, one undo step: a dialog's OK, a button's click or a ruler marker's drag that changes
// several things of the e-book records exactly one step, listed under the undo arrow with the command's
// caption; Edit > Undo once takes the whole change back, and the e-book saved then holds what it held
// before. OK that changes nothing records no step and leaves the e-book unmodified.
#include <QApplication>
#include <algorithm>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QButtonGroup>
#include <QtTest>

#include "authoring/commands/FileCommands.h"
#include "authoring/TMainForm.h"
#include "authoring/widgets/TFColorComboBox.h"
#include "authoring/widgets/TFFontComboBox.h"
#include "authoring/widgets/TOvSpinEdit.h"
#include "common/UnitOfMeasure.h"
#include "dialogs/links/TFCollega.h"
#include "dialogs/links/TFLinkSpec.h"
#include "dialogs/objects/ObjectsPackage.h"
#include "dialogs/objects/TFcommenti.h"
#include "dialogs/objects/TFmultimedia.h"
#include "dialogs/document/TFopzHyp.h"
#include "dialogs/pages/TFpropTesto.h"
#include "dialogs/pictures/PicturesPackage.h"
#include "dialogs/pictures/TFPropImm.h"
#include "dialogs/pictures/TFimmagini.h"
#include "dialogs/tables/TFnewTab.h"
#include "dialogs/tables/TFtabelle.h"
#include "dialogs/tables/TablesPackage.h"
#include "dialogs/styles/TFontDialog.h"
#include "dialogs/styles/TFstili.h"
#include "document/GifFixture.h"
#include "document/InlineObjectRecords.h"
#include "document/pictures/PictureCodecs.h"
#include "document/pictures/TKDXpicture.h"
#include "document/NewObject.h"
#include "document/SpecialLinkRecord.h"
#include "document/PageRecord.h"
#include "document/TKDXoggetto.h"
#include "document/TKDXset.h"
#include "document/undo/TKDXundoList.h"
#include "platform/ModalDialogs.h"
#include "platform/Streams.h"
#include "support/AuthoringHome.h"
#include "support/DocumentObjects.h"
#include "support/HandMouse.h"
#include "support/MainWindowProbes.h"
#include "support/MenuBarHand.h"
#include "support/UndoRoutes.h"
#include "text/StyleRecord.h"
#include "text/TKDXFontStyle.h"
#include "text/TKDXparag.h"
#include "textbox/BoxCells.h"
#include "textbox/TKDXbox.h"
#include "textbox/TKDXpage.h"
#include "document/pagetext/TKDXtesto.h"
#include "textbox/formats/TKDXParaAttributes.h"
#include "textbox/formats/TKDXTextAttributes.h"
#include "views/lists/TKDXListView.h"
#include "views/lists/TUndoBox.h"
#include "views/objects/TMyyTable.h"
#include "views/objects/TMyyVisual.h"
#include "views/objects/TMyyImage.h"
#include "views/objects/TMyyZona.h"
#include "views/ruler/TOvRuler.h"

using namespace vellum;

namespace {

constexpr int kPage = 1;

// The picture object shown by the page's first placed picture.
PictureRef PictureOf(TMainForm& w);  // "Writing an ebook": Body paragraphs

std::string Bytes(const TKDXrecord& r) {
  std::string out(size_t(TKDXrecord::Size()), '\0');
  r.CopyTo(reinterpret_cast<uint8_t*>(out.data()), TKDXrecord::Size());
  return out;
}

// A page's record less its version, which counts the saves that stored the page.
std::string PageBytes(const TKDXrecord& r) { return Bytes(r).replace(196, 4, 4, '\0'); }

// What the e-book file holds of its pages (name, record, text, head) and of its styles.
std::string Saved(const std::string& book) {
  TKDXset doc;
  if (!doc.LoadFromFile(book)) return "<not read>";
  std::string out;
  for (int32_t i = 0; i < doc.ObjectCount(testoHtml); ++i) {
    const TKDXoggetto* page = doc.GetObject(testoHtml, i);
    if (!page) continue;
    out += "page " + page->GetName() + "\n" + PageBytes(page->Record()) + kdxtest::FirstContent(page) + "\n";
    if (const TMemoryStream* head = page->SecondStream()) out += head->AsString() + "\n";
  }
  for (int32_t i = 0; i < doc.ObjectCount(stileParagrafo); ++i)
    if (const TKDXoggetto* style = doc.GetObject(stileParagrafo, i); style && !style->IsDeleted()) out += "style " + style->GetName() + "\n" + Bytes(style->Record());
  for (int32_t i = 0; i < doc.ObjectCount(immagineNew); ++i)
    if (const TKDXoggetto* picture = doc.GetObject(immagineNew, i); picture && !picture->IsDeleted()) out += "picture\n" + Bytes(picture->Record());
  for (int32_t i = 0; i < doc.ObjectCount(speclink); ++i)
    if (const TKDXoggetto* link = doc.GetObject(speclink, i); link && !link->IsDeleted())
      out += "special link\n" + Bytes(link->Record()) + (link->FirstMemoryStream() ? link->FirstMemoryStream()->AsString() : "") + "\n";
  return out;
}

// What the window holds of the page shown (its record, head, name, paragraphs, tables and inline
// objects) and of the styles.
std::string WindowHolds(TMainForm& w) {
  TKDXpage* view = w.Services().CurrentPageView();
  const TKDXtesto* page = view ? view->EditCopy() : nullptr;
  TKDXbox* box = FirstBox(w);
  if (!page || !box) return "<no page>";
  std::string out = PageBytes(page->Record());
  if (const TMemoryStream* head = page->SecondStream()) out += head->AsString();
  if (const TKDXoggetto* source = view->SourcePage()) out += "\nname " + source->GetName() + "\n";
  TMemoryStream text;
  box->WriteOwnParagraphs(text);
  out += text.AsString();
  for (int32_t i = 0; i < box->Count(); ++i)
    if (auto* table = dynamic_cast<TMyyTable*>(TableOfParagraph(*box, i)); table && table->TableObject())
      out += "table\n" + Bytes(table->TableObject()->Record());
  for (const TMyyVisual* view : box->findChildren<TMyyVisual*>())
    if (const TKDXoggetto* o = view->Model(); o && (o->Kind() == multiMedia || o->Kind() == shortObj || o->Kind() == immagineNew))
      out += "object\n" + Bytes(o->Record());
  // The links the text, the clickable areas and window objects refer to, in that order, each once.
  std::vector<const TKDXoggetto*> links;
  auto note = [&links](const TKDXoggetto* link) {
    if (link && std::find(links.begin(), links.end(), link) == links.end()) links.push_back(link);
  };
  for (int32_t i = 0; i < box->Count(); ++i) {
    const CharRecords& records = box->Paragraph(i)->Records();
    for (int32_t c = 0; c < int32_t(records.size()); ++c) note(page->ObjectByReference(records.Link(c)));
  }
  for (const TMyyZona* area : box->findChildren<TMyyZona*>()) note(area->LinkObject());
  for (const TMyyVisual* view : box->findChildren<TMyyVisual*>())
    if (const TKDXoggetto* o = view->Model(); o && o->Kind() == shortObj && o->Status() == kWindowObject)
      note(page->ObjectByReference(o->Record().I32(5)));  // a window object's window
  for (const TKDXoggetto* link : links)
    out += "link\n" + Bytes(link->Record()) + (link->FirstMemoryStream() ? link->FirstMemoryStream()->AsString() : "") + "\n";
  TKDXset& doc = w.Document();
  for (int32_t i = 0; i < doc.ObjectCount(stileParagrafo); ++i)
    if (const TKDXoggetto* style = doc.GetObject(stileParagrafo, i); style && !style->IsDeleted()) out += "style " + style->GetName() + "\n" + Bytes(style->Record());
  return out;
}

// While a pop-up menu shows, its item of that name is chosen by hand, once (later from the event loop,
// so that the dialog it opens is answered by the caller's watch); true when a pop-up menu was met.
bool ChooseInPopupMenu(const char* name, bool& chosen) {
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  if (!menu || chosen) return false;
  QAction* item = menu->findChild<QAction*>(name);
  if (!item || !item->isVisible() || !item->isEnabled() || !menu->actions().contains(item)) return true;
  chosen = true;
  const QPoint at = menu->actionGeometry(item).center();
  QTimer::singleShot(0, menu, [menu, at] {
    hand::MoveTo(menu, at);
    hand::Press(menu, at);
    hand::Release(menu, at);
  });
  return true;
}

// The captions the list under the undo arrow shows, newest first; the list closed again by Escape.
QStringList ListedCaptions(TMainForm& w) {
  QStringList listed;
  bool opened = false;
  QTimer::singleShot(0, [&] {
    TUndoBox* list = TUndoBox::Current();
    if (!list) return;
    opened = true;
    for (int i = 0; i < list->count(); ++i) listed << list->item(i)->text();
    QTest::keyClick(list, Qt::Key_Escape);
  });
  w.RefreshCommandState();
  if (!w.UndoDropButton()->isEnabled()) return {};
  QTest::mouseClick(w.UndoDropButton(), Qt::LeftButton);
  QCoreApplication::processEvents();
  return opened ? listed : QStringList{"<no list>"};
}

void ClickByHand(TMainForm& w, QWidget* control, QPoint at) {
  const QPoint on = hand::InWindow(control, at);
  hand::MoveTo(&w, on);
  hand::Press(&w, on);
  hand::Release(&w, on);
  QCoreApplication::processEvents();
}

// The caret put into the first Body paragraph by a click, and the paragraph's words selected by
// Shift+End.
bool SelectBodyWords(TMainForm& w) {
  TKDXbox* box = FirstBox(w);
  if (!box) return false;
  for (int32_t i = 0; i < box->Count(); ++i) {
    if (box->Paragraph(i)->Text().size() < 20) continue;
    const TKDXtextPos p = box->MeasurePos(ParaChar{i, 0});
    if (p.lineHeight <= 0) return false;
    ClickByHand(w, box, QPoint(p.x + 1, p.y + p.lineHeight / 2));
    if (box->GetParaAttributes()->GetStyleName() != "Body") continue;
    QTest::keyClick(w.windowHandle(), Qt::Key_Home);
    QTest::keyClick(w.windowHandle(), Qt::Key_End, Qt::ShiftModifier);
    QCoreApplication::processEvents();
    return box->SelExists;
  }
  return false;
}

// Where the first special link (or the first other link) of the page's text stands, inside its text.
QPoint SpecialLinkAt(TMainForm& w, TKDXbox*& box, bool special = true) {
  box = FirstBox(w);
  const TKDXtesto* page = w.Services().CurrentPageView() ? w.Services().CurrentPageView()->EditCopy() : nullptr;
  for (int32_t p = 0; box && page && p < box->Count(); ++p) {
    const CharRecords& records = box->Paragraph(p)->Records();
    for (int32_t c = 0; c + 2 < int32_t(records.size()); ++c) {
      const TKDXoggetto* link = page->ObjectByReference(records.Link(c));
      if (!link || (link->Kind() == speclink) != special || page->ObjectByReference(records.Link(c + 1)) != link) continue;
      const TKDXtextPos at = box->MeasurePos(ParaChar{p, c + 1});
      return QPoint(at.x + 1, at.y + at.lineHeight / 2);
    }
  }
  return {-1, -1};
}

// The caret put into the page's special link by a click.
bool ClickIntoSpecialLink(TMainForm& w) {
  TKDXbox* box = nullptr;
  const QPoint at = SpecialLinkAt(w, box);
  if (at.x() < 0) return false;
  ClickByHand(w, box, at);
  w.RefreshCommandState();
  return w.Action(CommandId::LinkProperties)->isEnabled();
}

// The page "Pictures and tables" shown and the caret put into a cell of its table by a click.
bool ClickIntoTable(TMainForm& w) {
  const TKDXoggetto* page = PageNamed(w.Document(), "Pictures and tables");
  if (!page) return false;
  w.Editor()->SetMainPageNumber(page->Index());
  QCoreApplication::processEvents();
  TKDXbox* box = FirstBox(w);
  TMyyTable* table = nullptr;
  for (int32_t i = 0; box && !table && i < box->Count(); ++i) table = dynamic_cast<TMyyTable*>(TableOfParagraph(*box, i));
  if (!table) return false;
  ClickByHand(w, table, table->CellRect(1, 0).center());
  auto* cell = dynamic_cast<TKDXbox*>(QApplication::focusWidget());
  return cell && table->isAncestorOf(cell);
}

// The first clickable area of the page's picture.
TMyyZona* FirstArea(TMainForm& w) {
  TKDXbox* box = FirstBox(w);
  for (TMyyImage* picture : box ? box->findChildren<TMyyImage*>() : QList<TMyyImage*>())
    if (!picture->Areas().empty()) return picture->Areas().front();
  return nullptr;
}

// The page "Pictures and tables" shown and its picture selected by a click.
TMyyImage* ClickPicture(TMainForm& w) {
  const TKDXoggetto* page = PageNamed(w.Document(), "Pictures and tables");
  if (!page) return nullptr;
  if (w.Editor()->MainPageNumber() != page->Index()) w.Editor()->SetMainPageNumber(page->Index());
  QCoreApplication::processEvents();
  TKDXbox* box = FirstBox(w);
  const QList<TMyyImage*> pictures = box ? box->findChildren<TMyyImage*>() : QList<TMyyImage*>();
  if (pictures.isEmpty()) return nullptr;
  ClickByHand(w, pictures.front(), pictures.front()->rect().center());
  return pictures.front();
}

// The page "Pictures and tables" shown, its picture clicked and given a clickable area by Image > Add
// click area.
bool AddAreaToPicture(TMainForm& w) {
  const TKDXoggetto* page = PageNamed(w.Document(), "Pictures and tables");
  if (!page) return false;
  w.Editor()->SetMainPageNumber(page->Index());
  QCoreApplication::processEvents();
  TKDXbox* box = FirstBox(w);
  const QList<TMyyImage*> pictures = box ? box->findChildren<TMyyImage*>() : QList<TMyyImage*>();
  if (pictures.isEmpty()) return false;
  ClickByHand(w, pictures.front(), pictures.front()->rect().center());
  return ChooseMenuItem(w, CommandId::AddClickArea) && FirstArea(w);
}

// An HTML object (sub-type 11), a window object (13, its window in a special link of the page) or a
// sound at the caret, put there as the insert command does; its view.
TMyyVisual* PlaceObjectAtCaret(TMainForm& w, bool media, bool window = false) {
  TKDXbox* box = FirstBox(w);
  if (!box) return nullptr;
  auto object = std::make_unique<TKDXoggetto>();
  object->SetOwner(&w.Document());
  object->SetKind(media ? multiMedia : shortObj);
  object->ResetToDefaults();
  object->InitContent();
  if (media) {
    MediaValues values;
    values.width = 120;
    WriteMedia(*object, values);
  } else {
    InsertObjectValues values;
    values.subType = window ? kWindowObject : kHtmlObject;
    values.window.name = "side";
    WriteInsertObject(*object, values, w.Document(), window ? w.Services().CurrentPageText() : nullptr);
  }
  const TKDXoggetto* model = object.get();
  QTest::keyClick(w.windowHandle(), Qt::Key_End);  // the caret after the selected words
  if (!box->TextAttributes().InsertObject(std::move(object), true)) return nullptr;
  QCoreApplication::processEvents();
  for (auto* view : box->findChildren<TMyyVisual*>())
    if (view->Model() == model) return view;
  return nullptr;
}

PictureRef PictureOf(TMainForm& w) {
  TKDXbox* box = FirstBox(w);
  const QList<TMyyImage*> pictures = box ? box->findChildren<TMyyImage*>() : QList<TMyyImage*>();
  TKDXoggetto* object = pictures.isEmpty() || !pictures.front()->Model() ? nullptr : pictures.front()->Model()->GetPictureObject();
  return object ? object->GetPicture() : nullptr;
}

// The picture shown by the page's first placed picture becomes an opaque GIF written without a
// graphic control block (as many programs write them): switching transparency on and off again does
// not give its bytes back, so only the bytes kept can.
bool MakeOpaqueGifPicture(TMainForm& w, const QString& folder) {
  TMyyImage* picture = ClickPicture(w);
  if (!picture) return false;
  QImage image(8, 6, QImage::Format_RGB32);
  image.fill(QColor(20, 120, 200));
  image.setPixelColor(0, 5, QColor(250, 250, 250));
  std::vector<uint8_t> bytes;
  if (!EncodeGifWith(image, GifPalette::Optimised, nullptr, bytes)) return false;
  const QString gif = folder + "/plain.gif";
  QFile out(gif);
  if (!out.open(QIODevice::WriteOnly)) return false;
  out.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
  out.close();
  TKDXoggetto* source = w.Document().NewImageObject(gif.toStdString(), false, 8, 6);
  if (!source || !picture->Model()->GetPictureObject()->ReplaceImage(source)) return false;
  picture->ObjectChanged();
  picture->RequestPlacement(false);
  w.State().modified = true;
  return true;
}

QByteArray FileBytes(const std::string& name) {
  QFile f(QString::fromStdString(name));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class TstCommandUndo : public QObject {
  Q_OBJECT
  QTemporaryDir home_;

 private Q_SLOTS:
  void initTestCase() { StartAuthoringHome(home_); }
  void cleanup() { SetModalAnswerer(nullptr); }

  void oneCommandIsOneStep_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("caption");  // empty: no step
    QTest::addColumn<QString>("undoBy");   // "Edit > Undo", "Ctrl+Z" or "undo list" (the list under the arrow)
    QTest::newRow("Format > Font..., name, size, colour and bold") << "font" << "Font" << "Edit > Undo";
    QTest::newRow("Format > Font..., OK as shown") << "font unchanged" << "" << "Edit > Undo";
    QTest::newRow("Page properties..., title") << "page title" << "Page properties" << "Edit > Undo";
    QTest::newRow("Page properties..., title, background and footer") << "page footer" << "Page properties" << "Edit > Undo";
    QTest::newRow("Page properties..., OK as shown") << "page unchanged" << "" << "Edit > Undo";
    QTest::newRow("Hypertext > Current hypertext properties..., OK as shown") << "hypertext unchanged" << "" << "Edit > Undo";
    QTest::newRow("Format > New style..., OK") << "new style" << "New style" << "Edit > Undo";
    QTest::newRow("Reduce indent, the first-line indent taken along") << "reduce indent" << "Reduce indent" << "Edit > Undo";
    QTest::newRow("ruler, the left-margin marker dragged") << "ruler" << "Indent and left margin" << "Edit > Undo";
    QTest::newRow("Table/cell properties..., width") << "table" << "Modify table" << "Edit > Undo";
    QTest::newRow("Table/cell properties..., width, Ctrl+Z") << "table" << "Modify table" << "Ctrl+Z";
    QTest::newRow("Table/cell properties..., width, undo list") << "table" << "Modify table" << "undo list";
    QTest::newRow("a cell's pop-up Table/cell properties..., width, Ctrl+Z") << "table popup" << "Modify table" << "Ctrl+Z";
    QTest::newRow("Table/cell properties..., cell page, column size, Ctrl+Z") << "table column" << "Modify table" << "Ctrl+Z";
    QTest::newRow("Table/cell properties..., OK as shown") << "table unchanged" << "" << "Edit > Undo";
    QTest::newRow("Table/cell properties..., cell page opened, OK as shown") << "table cell unchanged" << "" << "Edit > Undo";
    QTest::newRow("HTML object Properties..., OK as shown") << "object unchanged" << "" << "Edit > Undo";
    QTest::newRow("window object Properties..., shown as frame set") << "object window" << "Modify object" << "Edit > Undo";
    QTest::newRow("window object Properties..., OK as shown") << "object window unchanged" << "" << "Edit > Undo";
    QTest::newRow("multimedia Properties..., OK as shown") << "media unchanged" << "" << "Edit > Undo";
    QTest::newRow("multimedia Properties..., width") << "media" << "Modify multimedia" << "Edit > Undo";
    // A clickable area given a special link that shows the keyword window; one that has it, next page.
    QTest::newRow("area pop-up Define special link..., keyword window") << "area new" << "Click area link" << "Edit > Undo";
    QTest::newRow("area pop-up Define special link... on its special link, next page") << "area link" << "Link properties" << "Ctrl+Z";
    QTest::newRow("area pop-up Define link... on its special link, next page") << "area define link" << "Link properties" << "Edit > Undo";
    // The picture's own properties and zoom; as shown or at the zoom it has, nothing.
    QTest::newRow("Image > Properties..., alternative text") << "image alt" << "Image properties" << "Edit > Undo";
    QTest::newRow("Image > Properties..., OK as shown") << "image unchanged" << "" << "Edit > Undo";
    QTest::newRow("Image > Properties..., size in percent, OK as shown") << "image percent unchanged" << "" << "Edit > Undo";
    // A GIF made transparent in the box: Cancel leaves the picture as it was, OK keeps it as one step.
    QTest::newRow("Image > Properties..., Transparent ticked, Cancel") << "image transparent cancel" << "" << "Edit > Undo";
    QTest::newRow("Image > Properties..., Transparent ticked, OK") << "image transparent" << "Image properties" << "Edit > Undo";
    // The picture chooser's Transparent on an album GIF, by each way it opens: Cancel leaves the picture
    // byte for byte as it was; OK keeps it as one step with what the opener does.
    QTest::newRow("Insert > Image..., album GIF, Transparent ticked, Cancel") << "chooser transparent cancel" << "" << "Edit > Undo";
    QTest::newRow("Insert > Image..., album GIF, Transparent ticked, OK") << "chooser transparent" << "Object insertion" << "Ctrl+Z";
    QTest::newRow("Image > Properties..., low-resolution picture, Transparent ticked, Cancel") << "image lowres transparent cancel" << "" << "Edit > Undo";
    QTest::newRow("Image > Properties..., low-resolution picture, Transparent ticked, OK") << "image lowres transparent" << "Image properties" << "Edit > Undo";
    // The chooser opened from a dialog for a background picture: the dialog's OK makes what it changes
    // and the picture's transparency one step; the dialog cancelled after the chooser's OK takes the
    // transparency back.
    QTest::newRow("Page properties..., background image, Transparent ticked, OK") << "page background transparent" << "Page properties" << "Edit > Undo";
    QTest::newRow("Page properties..., background image, Transparent ticked, Cancel") << "page background transparent opener cancel" << "" << "Edit > Undo";
    // The picture is the page's background before the dialog opens: the page's view paints it all along.
    QTest::newRow("Page properties..., the page's own background, Transparent ticked, OK") << "page background transparent already" << "Page properties" << "Edit > Undo";
    QTest::newRow("Page properties..., the page's own background, Transparent ticked, Cancel") << "page background transparent already opener cancel" << "" << "Edit > Undo";
    QTest::newRow("Table/cell properties..., background image, Transparent ticked, OK") << "table background transparent" << "Modify table" << "Ctrl+Z";
    QTest::newRow("Table/cell properties..., background image, Transparent ticked, Cancel") << "table background transparent opener cancel" << "" << "Edit > Undo";
    QTest::newRow("Insert > Table..., picture layout, Transparent ticked, OK") << "new table background transparent" << "Object insertion" << "Ctrl+Z";
    QTest::newRow("Insert > Table..., picture layout, Transparent ticked, Cancel") << "new table background transparent opener cancel" << "" << "Edit > Undo";
    QTest::newRow("Image > 50%") << "zoom 50" << "Image resize" << "Ctrl+Z";
    QTest::newRow("Image > 100% on a picture at 100%") << "zoom unchanged" << "" << "Edit > Undo";
    // A quick special link to the cover, then shown in a new browser window.
    QTest::newRow("Format > Link properties..., new window") << "link" << "Link properties" << "Edit > Undo";
    QTest::newRow("Format > Link properties..., new window, Ctrl+Z") << "link" << "Link properties" << "Ctrl+Z";
    QTest::newRow("special link pop-up Link properties..., new window") << "link popup" << "Link properties" << "undo list";
    QTest::newRow("Format > Link properties..., OK as shown") << "link unchanged" << "" << "Edit > Undo";
    // The body words linked to their own page (OK in the link editor goes to the page shown) or, by
    // Shift+F6, to the address they spell; the link editor opened on the link, OK as shown.
    QTest::newRow("plain link pop-up Link properties..., OK as shown") << "plain popup unchanged" << "" << "Edit > Undo";
    QTest::newRow("Insert > Link... (Ctrl+F5) on a plain link, OK as shown") << "plain key unchanged" << "" << "Edit > Undo";
    QTest::newRow("Insert > Link... (Ctrl+F5) on an address link, OK as shown") << "plain address key unchanged" << ""
                                                                                  << "Edit > Undo";
    // The link editor's answer linking words, a picture or a clickable area to a page: OK without the
    // jump on another page, a double click on the page shown; the page an area has already, nothing.
    QTest::newRow("Insert > Link... (Ctrl+F5) on words, another page, OK but don't jump") << "words choose nojump" << "Insert link " << "Edit > Undo";
    QTest::newRow("Image > Define link..., another page, OK but don't jump") << "pic choose nojump" << "Insert link " << "Ctrl+Z";
    QTest::newRow("area pop-up Define link..., another page, OK but don't jump") << "area choose nojump" << "Click area link" << "Edit > Undo";
    QTest::newRow("area pop-up Define link..., the page shown, double click in the list") << "area choose dblclick" << "Click area link" << "Ctrl+Z";
    QTest::newRow("area pop-up Define link... on a link to the cover, another page, OK but don't jump") << "area choose relink" << "Click area link" << "undo list";
    QTest::newRow("area pop-up Define link... on its page, OK but don't jump") << "area choose same" << "" << "Edit > Undo";
    // Each way a link is taken away, the status line saying from what.
    QTest::newRow("plain link pop-up Remove link") << "plain popup remove" << "Insert link " << "Ctrl+Z";
    QTest::newRow("the link button on a plain link") << "plain button remove" << "Insert link " << "Edit > Undo";
    QTest::newRow("the link button on a special link") << "link button remove" << "Insert link " << "undo list";
    QTest::newRow("the picture's link button on a linked picture") << "picture button remove" << "Insert link " << "Ctrl+Z";
  }
  void oneCommandIsOneStep() {
    QFETCH(QString, command);
    QFETCH(QString, caption);
    QFETCH(QString, undoBy);
    const std::string book = home_.path().toStdString() + "/steps.kdx";
    QFile::remove(QString::fromStdString(book));
    QVERIFY(WriteSampleEbook(book));
    auto w = OpenWindowOnFile(book);
    QVERIFY(w);
    InstallStyleDialogs(w->Services());
    InstallPageDialogs(w->Services());
    InstallHypertextOptions(w->Services());
    w->resize(1000, 800);
    w->Editor()->SetMainPageNumber(kPage);
    QCoreApplication::processEvents();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    TKDXset& doc0 = w->Document();
    if (command.contains("background transparent")) {
      InstallPictureDialogs(w->Services());
      QVERIFY(MakeOpaqueGifPicture(*w, home_.path()));
    }
    if (command.contains("transparent already")) {
      TKDXpage* view = w->CurrentPageView();
      QVERIFY(view && view->EditCopy());
      TKDXoggetto* gif = FirstBox(*w)->findChildren<TMyyImage*>().front()->Model()->GetPictureObject();
      PageColours colours = PageColours::ReadFrom(view->EditCopy()->Record());
      colours.backgroundPicture = gif->Index();
      colours.WriteTo(view->EditCopy()->Record());
      view->CreateBackground(view->EditCopy());
      QVERIFY(FirstBox(*w)->BackPicture() == gif);
      (void)w->grab();
    }
    if (command.startsWith("table")) {
      InstallTableDialogs(w->Services());
      QVERIFY(ClickIntoTable(*w));
    } else if (command.startsWith("area")) {
      InstallLinkDialogs(w->Services());
      InstallSpecialLinkDialog(w->Services());
      QVERIFY(AddAreaToPicture(*w));
      if (command == "area link" || command == "area define link") {
        TKDXoggetto* link = NewDocumentObject(&doc0, speclink);
        SpecialLinkRecord r = SpecialLinkRecord::ReadFrom(link->Record());
        r.subType = SpecialLinkRecord::KeywordWindow;
        r.WriteTo(link->Record());
        FirstArea(*w)->SetLinkObject(link);
      }
      if (command == "area choose same") FirstArea(*w)->SetLinkObject(doc0.GetObject(testoHtml, kPage));
      if (command == "area choose relink") FirstArea(*w)->SetLinkObject(doc0.GetObject(testoHtml, 0));
    } else if (command.startsWith("pic choose")) {
      InstallLinkDialogs(w->Services());
      QVERIFY(AddAreaToPicture(*w));
      QVERIFY(ClickPicture(*w));
    } else if (command.startsWith("chooser")) {
      InstallPictureDialogs(w->Services());
      QVERIFY(MakeOpaqueGifPicture(*w, home_.path()));
    } else if (command.startsWith("image") || command.startsWith("zoom")) {
      InstallPictureDialogs(w->Services());
      TMyyImage* picture = ClickPicture(*w);
      QVERIFY(picture);
      if (command == "zoom unchanged") QVERIFY(ChooseMenuItem(*w, CommandId::ImageZoom100));
      if (command.startsWith("image lowres")) QVERIFY(MakeOpaqueGifPicture(*w, home_.path()));
      if (command.startsWith("image transparent")) {
        // The picture becomes an opaque GIF.
        const QString gif = home_.path() + "/still.gif";
        const std::vector<uint8_t> bytes = giffixture::AnimatedGif(8, 6, {1});
        QFile out(gif);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
        out.close();
        TKDXoggetto* source = doc0.NewImageObject(gif.toStdString(), false, 8, 6);
        QVERIFY(source && picture->Model()->GetPictureObject()->ReplaceImage(source));
        picture->ObjectChanged();
        picture->RequestPlacement(false);
        w->State().modified = true;
      }
      if (command == "image percent unchanged") {
        // Shown in percent at a width whole percents cannot give back (the dialog shows 77 % of a
        // 120-pixel picture shown 93 pixels wide; 77 % of it is 92).
        TKDXrecord& r = picture->Model()->Record();
        const int natural = r.I16(15);
        int shownWidth = natural - 1;
        while (shownWidth > 1 && (shownWidth * 100 / natural) * natural / 100 == shownWidth) --shownWidth;
        QVERIFY(shownWidth > 1);
        r.SetI16(19, int16_t(shownWidth));
        r.SetU8(23, 1);
        w->State().modified = true;
      }
    } else if (command.startsWith("picture")) {
      // The picture of "Pictures and tables" clicked, selected as its text's character and linked to
      // the page.
      QVERIFY(AddAreaToPicture(*w));
      TMyyImage* picture = FirstBox(*w)->findChildren<TMyyImage*>().front();
      QVERIFY(FirstBox(*w)->SelectInlineObject(picture));
      FirstBox(*w)->TextAttributes().InsertLink(doc0.GetObject(testoHtml, kPage));
      QVERIFY(FirstBox(*w)->TextAttributes().GetLink());
    } else {
      QVERIFY(SelectBodyWords(*w));
    }
    if (command.startsWith("plain") || command.startsWith("words")) {
      InstallLinkDialogs(w->Services());
    }
    if (command.startsWith("plain")) {
      if (command.startsWith("plain address")) w->Action(CommandId::AutoreferencedLink)->trigger();
      else FirstBox(*w)->TextAttributes().InsertLink(doc0.GetObject(testoHtml, kPage));
      QVERIFY(FirstBox(*w)->TextAttributes().GetLink());
    }
    if (command.startsWith("link")) {
      InstallLinkDialogs(w->Services());
      InstallSpecialLinkDialog(w->Services());
      w->Action(CommandId::QuickLinkCover)->trigger();
    }
    TKDXset& doc = w->Document();
    QPointer<TMyyVisual> object;
    if (command.startsWith("object") || command.startsWith("media")) {
      InstallObjectDialogs(w->Services());
      object = PlaceObjectAtCaret(*w, command.startsWith("media"), command.startsWith("object window"));
      QVERIFY(object);
    }

    if (command == "reduce indent") {
      // The paragraph indented 20 mm with a first line 15 mm further in: 10 mm less margin takes the
      // first-line indent to 0.
      TKDXParaAttributes* pa = FirstBox(*w)->GetParaAttributes();
      pa->SetUnit(umMillimetres);
      pa->SetLeftMargin(20);
      pa->SetFirstIndent(15);
    }
    // What the e-book holds before the command, as saved.
    QVERIFY(ChooseMenuItem(*w, CommandId::FileSave));
    QCoreApplication::processEvents();
    QVERIFY(!w->State().modified);
    if (command.startsWith("link") && !command.endsWith("remove")) QVERIFY(ClickIntoSpecialLink(*w));
    if (command.startsWith("image") || command.startsWith("zoom") || command.startsWith("pic ")) QVERIFY(ClickPicture(*w));
    if (command.startsWith("plain popup")) {
      // The caret put into the link by a click.
      TKDXbox* box = nullptr;
      const QPoint at = SpecialLinkAt(*w, box, false);
      QVERIFY(box && at.x() >= 0);
      ClickByHand(*w, box, at);
    } else if (command.startsWith("chooser") || command.startsWith("new table")) {
      // The caret at the end of the body words, where Insert > Image (or Table) puts its object.
      QVERIFY(SelectBodyWords(*w));
      QTest::keyClick(w->windowHandle(), Qt::Key_End);
    } else if (command.contains("key") || command.contains("button")) {
      QVERIFY(command.startsWith("picture") || SelectBodyWords(*w));
      QVERIFY(command.startsWith("picture") || FirstBox(*w)->TextAttributes().GetLink());
    }
    w->statusBar()->clearMessage();
    const std::string before = Saved(book);
    const size_t steps = doc.UndoHistory().UndoSteps().size();
    const QStringList listedBefore = ListedCaptions(*w);
    // The GIF's file as the e-book's picture holds it, which a save writes.
    const std::string gifFile = command.contains("lowres") || command.startsWith("chooser") || command.contains("background transparent")
                                    ? PictureOf(*w)->ImageNameL()
                                    : std::string();
    const QByteArray gifBefore = gifFile.empty() ? QByteArray() : FileBytes(gifFile);
    QVERIFY(gifFile.empty() || !gifBefore.isEmpty());
    const std::string shown = WindowHolds(*w);

    int met = 0;
    // The link editor answered on its page tab: another page than the one shown (or the area's own
    // page) by "Ok, but don't jump now", or the page shown by a double click on it.
    auto answerLinkEditor = [&](TFCollega& d) {
      ++met;
      const int32_t shownPage = w->Editor()->MainPageNumber();
      const bool byDoubleClick = command.endsWith("dblclick");
      const int32_t target = byDoubleClick ? shownPage : shownPage == kPage ? 0 : kPage;
      d.KDXListViewPag->SelectNumber(MakeObjectNumber(testoHtml, target));
      QTreeWidgetItem* item = d.KDXListViewPag->currentItem();
      QVERIFY(item);
      d.KDXListViewPag->scrollToItem(item);
      const QPoint on(10, d.KDXListViewPag->visualItemRect(item).center().y());
      QTest::mouseClick(d.KDXListViewPag->viewport(), Qt::LeftButton, {}, on);
      QTest::qWait(50);  // the page shown in the preview
      if (byDoubleClick) QTest::mouseDClick(d.KDXListViewPag->viewport(), Qt::LeftButton, {}, on);
      else d.BokNotChange->click();
    };
    SetModalAnswerer([&](QDialog& dialog) {
      ++met;
      if (auto* d = qobject_cast<TFontDialog*>(&dialog)) {
        if (command == "font") {
          d->FontSize->setValue(d->FontSize->value() + 5);
          d->Bold->setChecked(!d->Bold->isChecked());
          d->FontColor->SetColorValue(0x000000C0);
          const int other = d->FontName->currentIndex() == 0 ? 1 : 0;
          d->FontName->setCurrentIndex(other);
        }
        d->Buttons->button(QDialogButtonBox::Ok)->click();
      } else if (auto* d = qobject_cast<TFopzHyp*>(&dialog)) {
        d->BOk->click();
      } else if (auto* d = qobject_cast<TFpropTesto*>(&dialog)) {
        if (command != "page unchanged") d->EditTit->setText("Retitled page");
        if (command == "page footer") {
          d->SColSfondo2->SetColorValue(0x00336699);
          const int32_t footer = HeaderFooter::ReadFrom(w->Services().CurrentPageView()->EditCopy()->Record()).footer;
          d->RGfoot[footer == HeaderFooter::None ? TFpropTesto::PartGlobal : TFpropTesto::PartNone]->click();
        }
        if (command.contains("background transparent")) d->BVisImmagine->click();  // the chooser, answered below
        (command.endsWith("opener cancel") ? d->BAnnulla : d->BOk)->click();
      } else if (auto* d = dynamic_cast<TFimmagini*>(&dialog)) {
        // The page's GIF clicked in the album list, its Transparent box ticked: every placement shows it.
        TKDXoggetto* gif = FirstBox(*w)->findChildren<TMyyImage*>().front()->Model()->GetPictureObject();
        QCOMPARE(d->ActiveTab(), TFimmagini::AlbumTab);
        TKDXListView& album = d->AlbumList();
        album.SelectNumber(MakeObjectNumber(immagine, gif->Index()));
        QTreeWidgetItem* item = album.currentItem();
        QVERIFY(item);
        album.scrollToItem(item);
        album.clearSelection();
        QTest::mouseClick(album.viewport(), Qt::LeftButton, {}, QPoint(10, album.visualItemRect(item).center().y()));
        QCOMPARE(album.SelectedObject(), gif);
        auto* transparent = d->findChild<QCheckBox*>("CBtransI");
        QVERIFY(transparent && transparent->isEnabled() && !transparent->isChecked());
        transparent->click();
        QVERIFY(PictureOf(*w)->GifTransparent());
        const bool cancel = command.endsWith("cancel") && !command.endsWith("opener cancel");
        d->findChild<QPushButton*>(cancel ? "BAnnulla" : "BOk")->click();
      } else if (auto* d = dynamic_cast<TFPropImm*>(&dialog)) {
        if (command == "image alt") d->AltText().setText("A picture of the sample");
        // The low-resolution picture's button opens the chooser, answered above.
        if (command.startsWith("image lowres")) d->findChild<QPushButton*>("BlowRes")->click();
        if (command.startsWith("image transparent")) {
          auto* transparent = d->findChild<QCheckBox*>("CBtrans");
          QVERIFY(transparent && transparent->isEnabled() && !transparent->isChecked());
          transparent->click();
          QVERIFY(PictureOf(*w)->GifTransparent());  // the box shows it at once
        }
        const QString answer = command.endsWith("cancel") && !command.startsWith("image lowres") ? "&Cancel" : "&Ok";
        for (QPushButton* b : d->findChildren<QPushButton*>())
          if (b->text() == answer) b->click();
      } else if (auto* d = qobject_cast<TFstili*>(&dialog)) {
        d->Bold->setChecked(true);  // the new style bold, taken by the caret's paragraph
        d->BOk->click();
      } else {
        dialog.reject();
      }
    });
    if (command.startsWith("font")) {
      QVERIFY(ChooseMenuItem(*w, CommandId::FormatFont));
    } else if (command.startsWith("hypertext")) {
      QVERIFY(ChooseMenuItem(*w, CommandId::HypertextProperties));
    } else if (command.startsWith("page")) {
      QVERIFY(ChooseMenuItem(*w, CommandId::PageProperties));
    } else if (command == "new style") {
      QVERIFY(ChooseMenuItem(*w, CommandId::NewStyle));
    } else if (command.startsWith("table")) {
      // The table dialog runs its own loop: it is answered once it shows; from a cell's pop-up menu,
      // "Table/cell properties..." is chosen there first.
      bool chosen = false;
      QTimer watch;
      watch.setInterval(20);
      QObject::connect(&watch, &QTimer::timeout, [&] {
        if (ChooseInPopupMenu("ProprietaTabella1", chosen)) return;
        auto* d = qobject_cast<TFtabelle*>(QApplication::activeModalWidget());
        if (!d || !d->isVisible()) return;
        ++met;
        if (command == "table" || command == "table popup") d->Ewidth->SetValue(d->Ewidth->Value() == 60 ? 70 : 60);
        if (command == "table cell unchanged") d->PageControl->setCurrentIndex(1);
        if (command == "table column") {
          d->PageControl->setCurrentIndex(1);
          d->EsizeCol->SetValue(d->EsizeCol->Value() == 30 ? 40 : 30);
        }
        if (command.contains("background transparent")) d->BVisImmagine->click();  // the chooser, answered above
        (command.endsWith("opener cancel") ? d->BCancel : d->BOk)->click();
      });
      watch.start();
      if (command == "table popup") {
        TMyyTable* table = nullptr;
        for (int32_t i = 0; !table && i < FirstBox(*w)->Count(); ++i) table = dynamic_cast<TMyyTable*>(TableOfParagraph(*FirstBox(*w), i));
        QVERIFY(table);
        const QPoint on = hand::InWindow(table, table->CellRect(2, 1).center());
        hand::MoveTo(w.get(), on);
        hand::Press(w.get(), on, Qt::RightButton);
        hand::Release(w.get(), on, Qt::RightButton);
        QTRY_VERIFY(chosen);
      } else {
        QVERIFY(ChooseMenuItem(*w, CommandId::TableProperties));
      }
      QTRY_COMPARE(met, command.contains("background transparent") ? 2 : 1);
    } else if (command.startsWith("object") || command.startsWith("media")) {
      // The object's properties, a dialog with its own loop, answered once it shows. The
      // save showed the page again: the view is found anew.
      object = nullptr;
      for (auto* view : FirstBox(*w)->findChildren<TMyyVisual*>())
        if (view->Model() && view->Model()->Kind() == (command.startsWith("media") ? multiMedia : shortObj)) object = view;
      QVERIFY(object);
      // Its pop-up menu, by a right click on it, and "Properties..." there (the menu may run its own loop).
      bool chosen = false;
      QTimer watch;
      watch.setInterval(20);
      QObject::connect(&watch, &QTimer::timeout, [&] {
        if (ChooseInPopupMenu("ProprietaSemplice", chosen)) return;
        QWidget* shown = QApplication::activeModalWidget();
        if (!shown || !shown->isVisible()) return;
        if (auto* d = qobject_cast<TFcommenti*>(shown)) {
          ++met;
          if (command == "object window") d->RBframeset->click();
          d->BOk->click();
        } else if (auto* d = qobject_cast<TFmultimedia*>(shown)) {
          ++met;
          if (command == "media") d->EditX->SetValue(d->EditX->Value() + 30);
          d->BOk->click();
        }
      });
      watch.start();
      QVERIFY(object->isVisible());
      const QPoint on = hand::InWindow(object, object->rect().center());
      QWidget* under = hand::UnderPointer(w.get(), on);
      QVERIFY(under == object || object->isAncestorOf(under));
      hand::MoveTo(w.get(), on);
      if (under == object) {
        hand::Press(w.get(), on, Qt::RightButton);
        hand::Release(w.get(), on, Qt::RightButton);
        QTRY_VERIFY(chosen);
      } else {
        // The player over a sound: a double click on it opens the properties.
        hand::Press(w.get(), on);
        hand::Release(w.get(), on);
        hand::DoubleClick(w.get(), on);
        hand::Release(w.get(), on);
      }
      QTRY_COMPARE(met, 1);
      QTRY_COMPARE(met, 1);
    } else if (command.startsWith("image")) {
      QVERIFY(ChooseMenuItem(*w, CommandId::ImageProperties));
    } else if (command.startsWith("chooser")) {
      QVERIFY(ChooseMenuItem(*w, CommandId::InsertImage));
    } else if (command.startsWith("new table")) {
      // The new-table dialog runs its own loop: answered once it shows, with a layout of the picture.
      InstallTableDialogs(w->Services());
      QTimer watch;
      watch.setInterval(20);
      QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* d = qobject_cast<TFnewTab*>(QApplication::activeModalWidget());
        if (!d || !d->isVisible()) return;
        ++met;
        d->ListBox1->setCurrentRow(1);
        d->BVisImmagine->click();  // the chooser, answered above
        QVERIFY(d->RBimg->isChecked());
        (command.endsWith("opener cancel") ? d->BCancel : d->BOk)->click();
      });
      watch.start();
      QVERIFY(ChooseMenuItem(*w, CommandId::InsertTable));
      QTRY_COMPARE(met, 2);
    } else if (command.startsWith("zoom")) {
      QVERIFY(ChooseMenuItem(*w, command == "zoom 50" ? CommandId::ImageZoom50 : CommandId::ImageZoom100));
    } else if (command.startsWith("area")) {
      // The area's pop-up menu by a right click on it, "Define special link..." there, and the dialog
      // (with its own loop) on its "Other" tab.
      bool chosen = false;
      QTimer watch;
      watch.setInterval(20);
      QObject::connect(&watch, &QTimer::timeout, [&] {
        if (ChooseInPopupMenu(command == "area define link" || command.contains("choose") ? "DefCollZone" : "DefCollSpecZone", chosen)) return;
        if (auto* other = qobject_cast<TFCollega*>(QApplication::activeModalWidget()); other && other->isVisible()) {
          if (command.contains("choose")) return answerLinkEditor(*other);
          other->BAnnulla->click();  // not the special link's own dialog: the row fails on met
          return;
        }
        auto* d = qobject_cast<TFLinkSpec*>(QApplication::activeModalWidget());
        if (!d || !d->isVisible()) return;
        ++met;
        if (command == "area new") d->ActivateTab(TFLinkSpec::TSvarie);
        else d->RGvarie->button(2)->click();
        d->BOk->click();
      });
      watch.start();
      TMyyZona* area = FirstArea(*w);
      QVERIFY(area);
      const QPoint on = hand::InWindow(area, area->rect().center());
      QCOMPARE(hand::UnderPointer(w.get(), on), area);
      hand::MoveTo(w.get(), on);
      hand::Press(w.get(), on, Qt::RightButton);
      hand::Release(w.get(), on, Qt::RightButton);
      QTRY_VERIFY(chosen);
      QTRY_COMPARE(met, 1);
    } else if (command.startsWith("words choose") || command.startsWith("pic choose")) {
      // The link editor runs its own loop: it is answered once it shows.
      QTimer watch;
      watch.setInterval(20);
      QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* d = qobject_cast<TFCollega*>(QApplication::activeModalWidget());
        if (d && d->isVisible() && met == 0) answerLinkEditor(*d);
      });
      watch.start();
      if (command.startsWith("words")) QTest::keyClick(w->windowHandle(), Qt::Key_F5, Qt::ControlModifier);
      else QVERIFY(ChooseMenuItem(*w, CommandId::DefineImageLink));
      QTRY_COMPARE(met, 1);
    } else if (command.endsWith("remove") && command.contains("button")) {
      // The text's link button, or the picture's once the picture is clicked.
      CommandId id = CommandId::LinkButton;
      if (command.startsWith("picture")) {
        TMyyImage* picture = FirstBox(*w)->findChildren<TMyyImage*>().front();
        ClickByHand(*w, picture, picture->rect().center());
        id = CommandId::ImageLinkButton;
      }
      w->RefreshCommandState();
      QWidget* button = w->ControlOf(id);
      QVERIFY(button && button->isVisible() && button->isEnabled());
      ClickByHand(*w, button, button->rect().center());
    } else if (command.startsWith("plain")) {
      // The link editor runs its own loop: it is answered once it shows; from the pop-up menu of the
      // link, its item is chosen there first.
      const char* itemName = command.endsWith("remove") ? "RimuoviCollegamento1" : "Proprietcollegamento1";
      bool chosen = false;
      QTimer watch;
      watch.setInterval(20);
      QObject::connect(&watch, &QTimer::timeout, [&] {
        if (ChooseInPopupMenu(itemName, chosen)) return;
        auto* d = qobject_cast<TFCollega*>(QApplication::activeModalWidget());
        if (!d || !d->isVisible()) return;
        ++met;
        d->BOk->click();
      });
      watch.start();
      if (command.startsWith("plain popup")) {
        TKDXbox* box = nullptr;
        const QPoint on = SpecialLinkAt(*w, box, false);
        QVERIFY(box && on.x() >= 0);
        const QPoint inWindow = hand::InWindow(box, on);
        hand::MoveTo(w.get(), inWindow);
        hand::Press(w.get(), inWindow, Qt::RightButton);
        hand::Release(w.get(), inWindow, Qt::RightButton);
        QTRY_VERIFY(chosen);
      } else {
        QTest::keyClick(w->windowHandle(), Qt::Key_F5, Qt::ControlModifier);
      }
      if (!command.endsWith("remove")) QTRY_COMPARE(met, 1);
      else QTest::qWait(20);
    } else if (command.startsWith("link")) {
      // The special-links dialog runs its own loop: it is answered once it shows; from the pop-up menu
      // of the link, "Link properties..." is chosen there first.
      bool chosen = false;
      QTimer watch;
      watch.setInterval(20);
      QObject::connect(&watch, &QTimer::timeout, [&] {
        if (ChooseInPopupMenu("Proprietcollegamento1", chosen)) return;
        auto* d = qobject_cast<TFLinkSpec*>(QApplication::activeModalWidget());
        if (!d || !d->isVisible()) return;
        ++met;
        if (command != "link unchanged") d->RGnormal->button(2)->click();
        d->BOk->click();
      });
      watch.start();
      if (command == "link popup") {
        TKDXbox* box = nullptr;
        const QPoint on = SpecialLinkAt(*w, box);
        QVERIFY(box && on.x() >= 0);
        const QPoint inWindow = hand::InWindow(box, on);
        hand::MoveTo(w.get(), inWindow);
        hand::Press(w.get(), inWindow, Qt::RightButton);
        hand::Release(w.get(), inWindow, Qt::RightButton);
        QTRY_VERIFY(chosen);
      } else {
        QVERIFY(ChooseMenuItem(*w, CommandId::LinkProperties));
      }
      QTRY_COMPARE(met, 1);
    } else if (command == "ruler") {
      // The marker of the paragraph's left margin (with its first line) dragged 40 pixels to the right.
      w->RefreshCommandState();
      QWidget* marker = &w->Ruler()->Marker(1);
      QVERIFY(marker->isVisible());
      const QPoint from = hand::InWindow(marker, marker->rect().center());
      QCOMPARE(hand::UnderPointer(w.get(), from), marker);
      hand::MoveTo(w.get(), from);
      hand::Drag(w.get(), from, from + QPoint(40, 0), 8);
      QCoreApplication::processEvents();
    } else {
      w->RefreshCommandState();
      QWidget* button = w->ControlOf(CommandId::ReduceIndent);
      QVERIFY(button && button->isVisible() && button->isEnabled());
      ClickByHand(*w, button, button->rect().center());
    }
    QTest::qWait(20);  // messages the command posted (a page shown again) are handled
    SetModalAnswerer(nullptr);
    QCOMPARE(met, command == "reduce indent" || command == "ruler" || command.endsWith("remove") || command.startsWith("zoom") ? 0
                  : command.startsWith("image lowres") || command.contains("background transparent")            ? 2
                                                                                                                        : 1);
    if (command.endsWith("remove")) {
      const QString from = command.startsWith("picture") ? "selected picture" : command.contains("popup") ? "text" : "selected text";
      QCOMPARE(w->statusBar()->currentMessage(), "Link removed from the " + from + " (Undo brings it back).");
    }

    // Every view paints what it shows now (a picture put back by the dialog's end is another object).
    (void)w->grab();
    const std::string after = WindowHolds(*w);
    if (command.contains("transparent")) {
      TKDXoggetto* pictureObject = FirstBox(*w)->findChildren<TMyyImage*>().front()->Model()->GetPictureObject();
      const bool kept = !command.endsWith("cancel");
      QCOMPARE(PictureOf(*w)->GifTransparent(), kept);
      QCOMPARE(pictureObject->Record().I32(170), kept ? -1 : -2);
      if (!kept && !gifFile.empty()) QVERIFY(FileBytes(PictureOf(*w)->ImageNameL()) == gifBefore);
    }
    if (caption.isEmpty()) {
      QCOMPARE(doc.UndoHistory().UndoSteps().size(), steps);
      QCOMPARE(ListedCaptions(*w), listedBefore);
      QVERIFY(!w->State().modified);
      // Neither "HY modified" nor "P modified": saving now stores nothing.
      QVERIFY(!WindowModified(w->Context()));
      QVERIFY(!w->EditorModified());
      QVERIFY(after == shown);
    } else {
      QCOMPARE(doc.UndoHistory().UndoSteps().size(), steps + 1);
      QCOMPARE(ListedCaptions(*w), QStringList{caption} + listedBefore);
      QVERIFY(w->State().modified);
      // A transparency is the picture's own, shared by its placements: the page's view of it is as it was.
      QVERIFY(after != shown || command.contains("transparent"));
      QVERIFY(UndoSteps(*w, undoBy, 1));
      QTest::qWait(20);
      QCOMPARE(doc.UndoHistory().UndoSteps().size(), steps);
      QCOMPARE(ListedCaptions(*w), listedBefore);
      // Taking back a picture's own step lays the pages showing it out again, after the event.
      QTRY_VERIFY(WindowHolds(*w) == shown);
      if (command.contains("transparent")) {
        QVERIFY(!PictureOf(*w)->GifTransparent());
        QCOMPARE(FirstBox(*w)->findChildren<TMyyImage*>().front()->Model()->GetPictureObject()->Record().I32(170), -2);
        if (!gifFile.empty()) QVERIFY(FileBytes(PictureOf(*w)->ImageNameL()) == gifBefore);
      }
      (void)w->grab();
    }
    QVERIFY(ChooseMenuItem(*w, CommandId::FileSave));
    QCoreApplication::processEvents();
    const std::string saved = Saved(book);
    QVERIFY(Saved(book) == before);
  }

  // A paragraph command on paragraphs selected by Shift+Down (or Shift+Up) keeps the selection, and the
  // caret stays at the end the keys moved it to.
  void paragraphCommandKeepsTheCaretEnd_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<bool>("up");
    QTest::newRow("Center button, Shift+Down") << "center" << false;
    QTest::newRow("Center button, Shift+Up") << "center" << true;
    QTest::newRow("Justify button, Shift+Down") << "justify" << false;
    QTest::newRow("Increase indent button, Shift+Down") << "indent" << false;
    QTest::newRow("style box, another style, Shift+Down") << "style box" << false;
    QTest::newRow("Format > Paragraph style..., bold, Shift+Down") << "style dialog" << false;
  }
  void paragraphCommandKeepsTheCaretEnd() {
    QFETCH(QString, route);
    QFETCH(bool, up);
    const std::string book = home_.path().toStdString() + "/caret.kdx";
    QFile::remove(QString::fromStdString(book));
    QVERIFY(WriteSampleEbook(book));
    auto w = OpenWindowOnFile(book);
    QVERIFY(w);
    InstallStyleDialogs(w->Services());
    w->resize(1000, 800);
    w->Editor()->SetMainPageNumber(kPage);
    QCoreApplication::processEvents();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    QVERIFY(SelectBodyWords(*w));
    TKDXbox* box = FirstBox(*w);
    // The caret at the start of the paragraph (or of the next), two lines taken by the keys.
    const ParaChar words = box->GetSelStart();
    QTest::keyClick(w->windowHandle(), Qt::Key_Home);
    if (up) {
      QTest::keyClick(w->windowHandle(), Qt::Key_Down);
      QTest::keyClick(w->windowHandle(), Qt::Key_Down);
    }
    for (int i = 0; i < 2; ++i) QTest::keyClick(w->windowHandle(), up ? Qt::Key_Up : Qt::Key_Down, Qt::ShiftModifier);
    QCoreApplication::processEvents();
    QVERIFY(box->SelExists);
    const ParaChar start = box->GetSelStart(), end = box->GetSelEnd(), caret = box->CaretParaChar();
    QVERIFY(start.paragraph != end.paragraph);
    QCOMPARE(caret, up ? start : end);
    QVERIFY(!up || start.paragraph >= words.paragraph);

    int met = 0;
    SetModalAnswerer([&](QDialog& dialog) {
      ++met;
      if (auto* d = qobject_cast<TFstili*>(&dialog)) {
        d->Bold->setChecked(!d->Bold->isChecked());
        d->BOk->click();
      } else {
        dialog.reject();
      }
    });
    const size_t steps = w->Document().UndoHistory().UndoSteps().size();
    w->RefreshCommandState();
    if (route == "center" || route == "justify" || route == "indent") {
      const CommandId id = route == "center" ? CommandId::AlignCenter : route == "justify" ? CommandId::Justify : CommandId::IncreaseIndent;
      QWidget* button = w->ControlOf(id);
      QVERIFY(button && button->isVisible() && button->isEnabled());
      ClickByHand(*w, button, button->rect().center());
    } else if (route == "style box") {
      auto* combo = w->findChild<QComboBox*>("ParStyle");
      QVERIFY(combo && combo->isVisible());
      const int other = combo->findText("Body") == 0 ? 1 : 0;
      combo->setCurrentIndex(other);
      Q_EMIT combo->activated(other);
    } else {
      QVERIFY(ChooseMenuItem(*w, CommandId::ParagraphStyle));
      QCOMPARE(met, 1);
    }
    QTest::qWait(20);
    SetModalAnswerer(nullptr);
    box = FirstBox(*w);
    QVERIFY(w->Document().UndoHistory().UndoSteps().size() > steps);
    QVERIFY(box->SelExists);
    QCOMPARE(box->GetSelStart(), start);
    QCOMPARE(box->GetSelEnd(), end);
    QCOMPARE(box->CaretParaChar(), caret);
  }

  // Increase indent and Reduce indent by their tool bar buttons, one after the other, give the caret's
  // paragraph the margin it had, in whole pixels, and every selected paragraph that margin; each step is
  // captioned with the margin the paragraphs get. The saved e-book equals the one before, at once when
  // only the caret's paragraph was selected, else once the two steps are undone.
  void indentStepsGiveBackTheMargin_data() {
    QTest::addColumn<QString>("where");   // "paragraph", "two paragraphs" (margins 86 and 50 pixels) or "cell"
    QTest::addColumn<int>("unit");
    QTest::addColumn<bool>("increaseFirst");
    QTest::addColumn<QStringList>("captions");  // newest first
    QTest::newRow("one paragraph, millimetres, Increase then Reduce")
        << "paragraph" << int(umMillimetres) << true << QStringList{"Left margin 22.75", "Left margin 32.81"};
    QTest::newRow("one paragraph, inches, Increase then Reduce")
        << "paragraph" << int(umInches) << true << QStringList{"Left margin 0.9", "Left margin 1.29"};
    QTest::newRow("two paragraphs at different margins, Reduce then Increase, undone")
        << "two paragraphs" << int(umMillimetres) << false << QStringList{"Left margin 22.75", "Left margin 12.7"};
    QTest::newRow("a table cell's paragraph, Increase then Reduce")
        << "cell" << int(umMillimetres) << true << QStringList{"Left margin 22.75", "Left margin 32.81"};
  }
  void indentStepsGiveBackTheMargin() {
    QFETCH(QString, where);
    QFETCH(int, unit);
    QFETCH(bool, increaseFirst);
    QFETCH(QStringList, captions);
    const std::string book = home_.path().toStdString() + "/indent.kdx";
    QFile::remove(QString::fromStdString(book));
    QVERIFY(WriteSampleEbook(book));
    auto w = OpenWindowOnFile(book);
    QVERIFY(w);
    w->resize(1000, 800);
    w->Editor()->SetMainPageNumber(kPage);
    QCoreApplication::processEvents();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    // The caret put where the row says by a click; for two paragraphs, a click at the start of the
    // paragraph after a Body paragraph and Shift+Left select from the Body paragraph's end into it, the
    // caret in the Body paragraph.
    auto select = [&]() -> TKDXbox* {
      if (where == "cell") {
        if (!ClickIntoTable(*w)) return nullptr;
        return dynamic_cast<TKDXbox*>(QApplication::focusWidget());
      }
      if (!SelectBodyWords(*w)) return nullptr;
      TKDXbox* box = FirstBox(*w);
      if (where == "two paragraphs") {
        const TKDXtextPos at = box->MeasurePos(ParaChar{box->GetSelStart().paragraph + 1, 0});
        ClickByHand(*w, box, QPoint(at.x + 1, at.y + at.lineHeight / 2));
        QTest::keyClick(w->windowHandle(), Qt::Key_Home);
        QTest::keyClick(w->windowHandle(), Qt::Key_Left, Qt::ShiftModifier);
      }
      return box;
    };
    TKDXbox* box = select();
    QVERIFY(box);
    const int32_t first = box->GetSelStart().paragraph;
    const int32_t last = where == "two paragraphs" ? first + 1 : first;
    QCOMPARE(box->GetSelEnd().paragraph, last);
    // The margins the paragraphs start from: 86 pixels, the next one 50; a first-line indent of 10.
    for (int32_t p = first; p <= last; ++p) {
      box->SelectRange({p, 0}, {p, 0});
      TKDXParaAttributes* pa = box->GetParaAttributes();
      pa->SetUnit(uint8_t(unit));
      pa->SetLeftMargin(ConvertLength(umPixels, TUnitOfMeasure(unit), p == first ? 86.0f : 50.0f));
      pa->SetFirstIndent(ConvertLength(umPixels, TUnitOfMeasure(unit), 10.0f));
    }
    QVERIFY(ChooseMenuItem(*w, CommandId::FileSave));
    QCoreApplication::processEvents();
    QVERIFY(!w->State().modified);
    const std::string before = Saved(book);
    box = select();  // the save showed the page again
    QVERIFY(box);
    QCOMPARE(box->GetSelStart().paragraph, first);
    QCOMPARE(box->GetSelEnd().paragraph, last);
    QCOMPARE(box->CaretParaChar().paragraph, first);
    QCOMPARE(box->Paragraph(first)->Format().LeftMargin(), 86);
    const QStringList listedBefore = ListedCaptions(*w);

    for (CommandId id : increaseFirst ? std::vector{CommandId::IncreaseIndent, CommandId::ReduceIndent}
                                      : std::vector{CommandId::ReduceIndent, CommandId::IncreaseIndent}) {
      w->RefreshCommandState();
      QWidget* button = w->ControlOf(id);
      QVERIFY(button && button->isVisible() && button->isEnabled());
      ClickByHand(*w, button, button->rect().center());
    }
    QCOMPARE(ListedCaptions(*w), captions + listedBefore);
    for (int32_t p = first; p <= last; ++p) {
      QCOMPARE(box->Paragraph(p)->Format().LeftMargin(), 86);
      QCOMPARE(box->Paragraph(p)->Format().FirstIndent(), 10);
    }
    if (last > first) {
      QVERIFY(UndoSteps(*w, "Edit > Undo", 2));
      QCOMPARE(ListedCaptions(*w), listedBefore);
      QCOMPARE(box->Paragraph(first)->Format().LeftMargin(), 86);
      QCOMPARE(box->Paragraph(last)->Format().LeftMargin(), 50);
    }
    QVERIFY(ChooseMenuItem(*w, CommandId::FileSave));
    QCoreApplication::processEvents();
    QVERIFY(Saved(book) == before);
  }

  // A special link's properties changed, then its text deleted: taking both steps back brings the text
  // and the link as they were, in the window and in the saved e-book.
  void linkStepOutlivesItsText() {
    const std::string book = home_.path().toStdString() + "/deleted.kdx";
    QFile::remove(QString::fromStdString(book));
    QVERIFY(WriteSampleEbook(book));
    auto w = OpenWindowOnFile(book);
    QVERIFY(w);
    InstallLinkDialogs(w->Services());
    InstallSpecialLinkDialog(w->Services());
    w->resize(1000, 800);
    w->Editor()->SetMainPageNumber(kPage);
    QCoreApplication::processEvents();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    QVERIFY(SelectBodyWords(*w));
    w->Action(CommandId::QuickLinkCover)->trigger();
    QVERIFY(ChooseMenuItem(*w, CommandId::FileSave));
    QCoreApplication::processEvents();
    const std::string before = Saved(book);
    const std::string shown = WindowHolds(*w);
    const size_t steps = w->Document().UndoHistory().UndoSteps().size();

    QVERIFY(ClickIntoSpecialLink(*w));
    int met = 0;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
      auto* d = qobject_cast<TFLinkSpec*>(QApplication::activeModalWidget());
      if (!d || !d->isVisible()) return;
      ++met;
      d->RGnormal->button(2)->click();
      d->BOk->click();
    });
    watch.start();
    QVERIFY(ChooseMenuItem(*w, CommandId::LinkProperties));
    QTRY_COMPARE(met, 1);
    watch.stop();
    QVERIFY(SelectBodyWords(*w));
    QTest::keyClick(w->windowHandle(), Qt::Key_Delete);
    QCoreApplication::processEvents();
    QCOMPARE(w->Document().UndoHistory().UndoSteps().size(), steps + 2);
    QVERIFY(WindowHolds(*w) != shown);

    QVERIFY(UndoSteps(*w, "Edit > Undo", 2));
    QTest::qWait(20);
    QVERIFY(WindowHolds(*w) == shown);
    QVERIFY(ChooseMenuItem(*w, CommandId::FileSave));
    QCoreApplication::processEvents();
    QVERIFY(Saved(book) == before);
  }
};

QTEST_MAIN(TstCommandUndo)
#include "tst_commandundo.moc"
