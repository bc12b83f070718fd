// For the crawl tests: an e-book holding an object of every kind a page shows, and the places on a page
// the crawl stands on (its text boxes, the objects in them, a table's cell).
#pragma once
#include <QPoint>
#include <QSet>
#include <QString>
#include <QTest>
#include <QWidget>
#include <cstdio>
#include <string>
#include <vector>

#include "authoring/SampleEbook.h"
#include "document/FormRecords.h"
#include "document/TKDXset.h"
#include "support/DocumentObjects.h"
#include "support/FrameRecords.h"
#include "textbox/TKDXbox.h"
#include "textbox/formats/TKDXTextAttributes.h"
#include "views/frames/FramePageView.h"
#include "views/frames/TKDXCustomFrameSet.h"
#include "views/objects/ImageAreas.h"
#include "views/objects/TMyyTable.h"
#include "views/objects/TMyyVisual.h"

namespace crawl {

using namespace vellum;

inline std::string Marker(const TKDXoggetto* o) { return kdxtest::ObjectMarker(o); }

// The sample e-book with, besides its text, links, picture and table: a clickable area on the picture,
// its cover divided into two frames, and a page of objects: the picture inside a link, a floating frame, a form start, an edit
// field, a button leading to the third page, an anchor, a custom media object, a special link and a link
// to a stored file. False when it could not be written.
inline bool WriteEveryKindBook(const std::string& path) {
  TKDXset doc;
  doc.NewDocument();
  BuildSampleEbook(doc);
  TKDXoggetto* web = nullptr;
  for (int i = 0; i < doc.ObjectCount(internetLink) && !web; ++i)
    if (TKDXoggetto* l = doc.GetObject(internetLink, i); l && l->GetName().rfind("https:", 0) == 0) web = l;
  TKDXoggetto* placed = doc.GetObject(immagineNew, 0);
  if (!web || !placed) return false;
  std::vector<AreaEntry> areas{{0, TZonaRecord{static_cast<int32_t>(web->Number()), 0, 40, 25, 80, 60}}};
  WriteAreaTable(areas, placed->Record());
  // The picture again, inside a link.
  TKDXoggetto* linked = kdxtest::AddObject(doc, immagineNew);
  linked->Record().SetI32(0, placed->Record().I32(0));
  for (int at : {15, 17, 19, 21}) linked->Record().SetI16(at, placed->Record().I16(at));

  TKDXoggetto* floating = kdxtest::AddIndependentFrame(doc, 1, 220, 90);
  TKDXoggetto* form = kdxtest::AddObject(doc, inizioForm);
  TKDXoggetto* field = kdxtest::AddObject(doc, inputStat);
  field->SetStatus(1);
  field->Record().SetStr(formrec::Name, 79, "name");
  field->Record().SetU8(formrec::Size, 20);
  TKDXoggetto* button = kdxtest::AddObject(doc, bottoneCGI);
  button->SetStatus(5);
  button->Record().SetStr(buttonrec::Name, 79, "go");
  button->Record().SetStr(buttonrec::Value, 79, "Go");
  button->Record().SetI32(buttonrec::Picture, -1);
  button->Record().SetI32(buttonrec::Link, static_cast<int32_t>(doc.GetObject(testoHtml, 2)->Number()));
  TKDXoggetto* anchor = kdxtest::AddObject(doc, shortObj);
  anchor->Record().SetU8(4, 14);
  anchor->Record().SetI32(5, 1);
  TKDXoggetto* prototype = kdxtest::AddObject(doc, custom);
  prototype->SetName("Gauge");
  prototype->SetStatus(1);
  TKDXoggetto* media = kdxtest::AddObject(doc, multiMedia);
  media->SetStatus(6);
  media->Record().SetI32(mediarec::Source, static_cast<int32_t>(prototype->Number()));
  media->Record().SetI16(mediarec::Width, 60);
  media->Record().SetI16(mediarec::Height, 40);
  TKDXoggetto* special = kdxtest::AddObject(doc, speclink);
  TKDXoggetto* stored = kdxtest::AddObject(doc, genLink);
  stored->SetName("notes.txt");
  stored->SetFirstStreamText("Some notes\r\n");

  TKDXoggetto* objects = kdxtest::AddObject(doc, testoHtml);
  objects->SetName("Objects");
  objects->SetFirstStreamText("<Z S0 >A <$" + Marker(special).substr(2, 8) + ">special link<%> and a <$" +
                              Marker(stored).substr(2, 8) + ">stored file<%>." + "<Z S0 >Frame " + Marker(floating) +
                              "<Z S0 >" + Marker(form) + "Field " + Marker(field) + " button " + Marker(button) +
                              "<Z S0 >Anchor " + Marker(anchor) + " media " + Marker(media) + "<Z S0 >A linked picture <$" +
                              Marker(web).substr(2, 8) + ">" + Marker(linked) + "<%>" + '\0');
  objects->Record().SetU8(195, 2);
  kdxtest::DividePageZeroIntoTwoRows(doc, 40);
  doc.MakeBackup = false;
  return doc.SaveToFile(path);
}

// Items of the authoring window that change the e-book when chosen: editing commands, not dialogs or
// moves. Matched on the item's own caption (the last part of its name).
inline bool EditsTheEbook(const QString& key) {
  static const QSet<QString> edits = {
      "Cut", "Paste", "Anchor", "Autoreferenced link", "Normal", "Superscript", "Subscript", "Reformat", "Bold",
      "Italic", "Align left", "Center", "Align right", "Justify", "Bullets", "Numbering", "Reduce indent",
      "Increase indent", "Add column", "Add row", "Delete column", "Delete row", "Add click area",
      "Delete click area", "Delete", "Bring to front", "Send to back", "50%", "100%", "200%", "Zoom",
      "Define link to last inserted anchor", "Delete link", "Remove link", "Link", "Add area"};
  const QString caption = key.section(" > ", -1);
  if (edits.contains(caption)) return true;
  // The quick special links put a link to that page at the caret; a style is applied to the paragraph.
  return key.contains("Quick special link to > ") || key.contains("Apply style > ");
}

// Items that are not run: they end the program.
inline bool LeavesTheProgram(const QString& key) { return key.endsWith("> Exit"); }

// Where the crawl stands on a page: every text box of the editor's frames, each object view in them
// (the floating frame's own page included) and the first cell of each table.
inline std::vector<QWidget*> Places(TKDXCustomFrameSet& editor) {
  std::vector<QWidget*> out;
  for (FramePageView* view : editor.FrameList()) {
    auto* box = dynamic_cast<TKDXbox*>(view->MainBox());
    if (!box) continue;
    box->PlaceInlineControls();
    out.push_back(box);
    for (TMyyVisual* object : box->findChildren<TMyyVisual*>()) {
      if (!object->isVisible()) continue;
      out.push_back(object);
      if (auto* table = dynamic_cast<TMyyTable*>(object))
        if (TKDXbox* cell = table->CellBoxAt(0, 0)) out.push_back(cell);
    }
  }
  return out;
}

// What a place is, for messages.
inline QString PlaceName(QWidget* w) {
  if (auto* box = dynamic_cast<TKDXbox*>(w)) return box->IsTableCell() ? "cell" : "text";
  return w ? QString(w->metaObject()->className()) : QString("nothing");
}

// A point of the box's text that no object covers; (-1, -1) when there is none.
inline QPoint FreeTextPoint(QWidget* box) {
  for (int y = 4; y < box->height(); y += 4)
    if (!box->childAt(QPoint(8, y))) return QPoint(8, y);
  return QPoint(-1, -1);
}

// Walks the caret of the box from the start of its text to the first link, as the arrow keys do; the
// point in the middle of the link's first character, or (-1, -1) when no link is found soon.
inline QPoint CaretToFirstLink(TKDXbox& box) {
  box.setFocus();
  QTest::keyClick(&box, Qt::Key_Home, Qt::ControlModifier);
  for (int i = 0; i < 80; ++i) {
    QTest::keyClick(&box, Qt::Key_Right);
    if (box.TextAttributes().GetLink()) {
      const TKDXtextPos p = box.MeasurePos(box.CaretParaChar());
      if (p.lineHeight <= 0) return QPoint(-1, -1);
      return QPoint(p.x - 2 > 0 ? p.x - 2 : p.x, p.y + p.lineHeight / 2);
    }
  }
  return QPoint(-1, -1);
}

}  // namespace crawl
