// The packing command: output name, licence text kept with one command line, the form's OK and Stop.
#include <QtTest>
#include <QTimer>

#include <sys/stat.h>

#include <filesystem>

#include "authoring/SelfExtractingEbook.h"
#include "authoring/packing/SfxPacking.h"
#include "authoring/packing/TFErr.h"
#include "platform/UserPrompts.h"
#include "support/TestFiles.h"

using namespace vellum;
using namespace vellum::packing;
namespace fs = std::filesystem;
using testfiles::ReadFile;
using testfiles::WriteFile;

class TestSfxPacking : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  std::string root_, utils_, doc_;

 private Q_SLOTS:
  void init() {
    root_ = dir_.path().toStdString();
    fs::remove_all(root_ + "/data");
    qputenv("XDG_DATA_HOME", (root_ + "/data").c_str());
    utils_ = root_ + "/EbookUtils";
    fs::create_directories(utils_);
    fs::create_directories(root_ + "/my books");
    WriteFile(utils_ + "/Unspool.exe", std::string(4096, '\x7f'));
    WriteFile(utils_ + "/Lectel.exe", std::string(5000, 'L'));
    WriteFile(utils_ + "/!!licenseE.txt", "a=Lectel.exe /INIT old.kdx\r\nYou may read this.\r\nNothing else.\r\n");
    doc_ = root_ + "/my books/Big Guide.kdx";
    WriteFile(doc_, std::string(200000, 'D'));
  }

  void outputQuestion() {
    QVERIFY(!AskSfxOutput("Untitled", utils_));
    ScriptedPrompts prompts;
    prompts.QueueFile(true, root_ + "/out/Guide.bin");
    const auto v = AskSfxOutput(doc_, utils_);
    QVERIFY(v);
    QCOMPARE(v->outputPath, root_ + "/out/Guide.exe");
    QCOMPARE(v->documentPath, doc_);
    prompts.QueueFile(false, "");
    QVERIFY(!AskSfxOutput(doc_, utils_));
    QCOMPARE(prompts.Records().size(), size_t(2));
  }

  void okPacksAndKeepsOneCommandLine() {
    const std::string out = root_ + "/Big Guide.exe";
    for (int round = 0; round < 2; ++round) {
      TFErr::Values v;
      v.text = LoadLicenceStatement(utils_);
      QCOMPARE(v.text, std::string("You may read this.\nNothing else.\n"));
      v.editable = true;
      v.pack = SfxPackValues{doc_, out, utils_};
      v.caption = "Ebook license";
      v.label = "Edit your license statement here:";
      TFErr form(v);
      if (round == 0) form.grab().save(QDir::current().filePath("vellum-licence-form.png"));  // for a look
      form.Button1Click();
      const auto r = form.GetResult();
      QCOMPARE(r.modalResult, 1);
      QVERIFY(r.pack && r.pack->ok);
      QCOMPARE(form.ProgressText(), QString("100% "));
      QVERIFY(!form.StopVisible());
      // The edited text now begins with the command line; the saved licence has exactly that one.
      QVERIFY(r.text.rfind("a=Lectel.exe /INIT Big Guide.kdx\n", 0) == 0);
      QCOMPARE(ReadFile(UserLicenceTextPath()),
               std::string("a=Lectel.exe /INIT Big Guide.kdx\r\nYou may read this.\r\nNothing else.\r\n"));
    }
    const std::string packed = ReadFile(out);
    QCOMPARE(packed.substr(0, 4096), std::string(4096, '\x7f'));
    QCOMPARE(packed.size(), size_t(fs::file_size(out)));
    struct stat st {};
    QCOMPARE(::stat(out.c_str(), &st), 0);
    QVERIFY(st.st_mode & S_IXUSR);
    QCOMPARE(ReadFile(utils_ + "/!!licenseE.txt").substr(0, 26), std::string("a=Lectel.exe /INIT old.kdx"));
  }

  void stopLeavesNoOutput() {
    const std::string out = root_ + "/stopped.exe";
    TFErr::Values v;
    v.editable = true;
    v.pack = SfxPackValues{doc_, out, utils_};
    TFErr form(v);
    QTimer::singleShot(0, &form, [&] {
      QVERIFY(form.StopVisible());
      form.BInterrompiClick();
    });
    form.Button1Click();
    const auto r = form.GetResult();
    QCOMPARE(r.modalResult, 2);
    QVERIFY(r.pack && r.pack->stopped && !r.pack->ok);
    QVERIFY(!fs::exists(out));
  }

  void missingStubIsReported() {
    fs::remove(utils_ + "/Unspool.exe");
    const std::string out = root_ + "/nostub.exe";
    TFErr::Values v;
    v.pack = SfxPackValues{doc_, out, utils_};
    TFErr form(v);
    ScriptedPrompts prompts;
    form.Button1Click();
    QCOMPARE(prompts.Texts().size(), size_t(1));
    QVERIFY(prompts.Texts()[0].find("Unspool.exe") != std::string::npos);
    QVERIFY(!form.GetResult().pack->ok);
    QVERIFY(!fs::exists(out));
  }

  void reportFormShowsItsText() {
    TFErr::Values v;
    v.text = "page 1\npage 2";
    TFErr form(v);
    QCOMPARE(form.windowTitle(), QString("Win Help import report:"));
    form.Button1Click();
    QCOMPARE(form.GetResult().modalResult, 1);
    QCOMPARE(form.GetResult().text, std::string("page 1\npage 2"));
    QVERIFY(!form.GetResult().pack);
  }
};

QTEST_MAIN(TestSfxPacking)
#include "tst_sfxpacking.moc"
