// Undo steps of whole objects: a picture's copy takes the live picture's place, a style's copy is loaded
// into the live style, frame sets lay their pages out again, and nothing is put back without a copy or
// in the reading program.
#include <QtTest>

#include "common/system/ProgramProfile.h"
#include "document/undo/TKDXundoIndiciList.h"
#include "document/undo/TKDXundoList.h"
#include "document/undo/TogBackup.h"
#include "document/TKDXset.h"
#include "platform/UserPrompts.h"
#include "support/DocumentObjects.h"

using namespace vellum;
using kdxtest::AddObject;

namespace {
int gRelayouts = 0;
void CountRelayout(QObject*) { ++gRelayouts; }

std::string RecordBytes(const TKDXoggetto& o) {
  return std::string(reinterpret_cast<const char*>(o.Record().Data()), kRecordBytes);
}
}  // namespace

class TstObjectSnapshots : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void pictureCopyTakesItsPlace() {
    ScriptedPrompts prompts;
    TKDXset doc;
    AddObject(doc, immagine);
    TKDXoggetto* picture = AddObject(doc, immagine);
    picture->SetName("Logo");
    picture->SetFirstStreamText("GIF89a old bytes");
    const std::string record = RecordBytes(*picture);
    QObject frameSet;
    doc.FrameSetRegistry().Register(&frameSet);
    SetFrameRelayout(&CountRelayout);
    gRelayouts = 0;
    TogBackup* step = TogBackup::Record(*picture, "Modify image Logo");
    QVERIFY(step && step->Copy());
    QVERIFY(doc.Modified);
    QCOMPARE(doc.UndoHistory().UndoSteps().back().caption, std::string("Modify image Logo"));
    picture->SetName("Replaced");
    picture->SetFirstStreamText("GIF89a new bytes");
    QCOMPARE(doc.UndoHistory().Undo(), UndoNothingToSelect());
    TKDXoggetto* back = doc.GetObject(immagine, 1);
    QVERIFY(back && back->Registered());
    QCOMPARE(back->GetName(), std::string("Logo"));
    QCOMPARE(RecordBytes(*back), record);
    // Showing the picture again may have moved its content to the work folder: read it wherever it is.
    TMemoryStream content;
    QVERIFY(back->CopyFirstStreamTo(content));
    QCOMPARE(content.AsString(), std::string("GIF89a old bytes"));
    QCOMPARE(gRelayouts, 1);
    SetFrameRelayout(nullptr);
  }

  void styleCopyIsLoadedIntoTheLiveStyle() {
    ScriptedPrompts prompts;
    TKDXset doc;
    TKDXoggetto* style = AddObject(doc, stileParagrafo);
    const std::string record = RecordBytes(*style);
    TogBackup::Record(*style, "Modify style: Body");
    style->Record().SetU8(80, 7);
    doc.UndoHistory().Undo();
    QCOMPARE(doc.GetObject(stileParagrafo, style->Index()), style);  // the same object, its old record
    QCOMPARE(RecordBytes(*style), record);
  }

  void nothingToPutBack() {
    ScriptedPrompts prompts;
    TKDXset doc;
    TKDXoggetto* loose = kdxtest::NewObject(doc, immagine);
    TogBackup unregistered(*loose, 0, "Modify image ");
    QVERIFY(!unregistered.Copy());
    QCOMPARE(unregistered.Restore(), static_cast<QObject*>(nullptr));
    delete loose;

    TKDXoggetto* picture = AddObject(doc, immagine);
    picture->SetName("Logo");
    TogBackup step(*picture, 0, "Modify image Logo");
    picture->SetName("Other");
    SetProgramProfile(ProgramProfile::Reading);
    QObject* answer = step.Restore();
    SetProgramProfile(ProgramProfile::Authoring);
    QCOMPARE(answer, static_cast<QObject*>(nullptr));
    QCOMPARE(picture->GetName(), std::string("Other"));
  }
};

QTEST_GUILESS_MAIN(TstObjectSnapshots)
#include "tst_objectsnapshots.moc"
