/*
 * Saves a walk as lines of tab-separated text and loads it again for replay, and supplies the
 * seeds and sample texts a walk draws on. Text puts the header words first and the actions last;
 * Write stores that as UTF-8, and Read sorts each line by its first word. The walk folder is one
 * process-wide value, empty until SetWalkFolder is called.
 */
#include "support/walk/Actions.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QGuiApplication>

namespace walk {

uint32_t StreamOf(uint32_t seed, const QString& book) {
  uint32_t h = 2166136261u;  // FNV-1a of the book's name
  for (const QChar c : book) h = (h ^ c.unicode()) * 16777619u;
  // For one book, different seeds stay different after the XOR; an empty name still mixes in the
  // starting constant.
  return seed ^ h;
}

namespace {
QString walkFolder;
}
void SetWalkFolder(const QString& folder) { walkFolder = folder; }
const QString& WalkFolder() { return walkFolder; }

QString ActionList::Text() const {
  QString out = "# a random walk; replay: VELLUM_WALK_REPLAY=<this file> <the program's walk test>\n";
  out += "program\t" + program + "\nplatform\t" + QGuiApplication::platformName() + "\nbook\t" + book + "\nseed\t" +
         QString::number(seed) + "\n";
  // An entry must stay on one line, because Read splits at newlines.
  if (!failure.isEmpty()) out += "failure\t" + QString(failure).replace('\n', ' ') + "\n";
  for (const QString& before : prelude) out += "prelude\t" + before + "\n";
  for (const QString& held : state) out += "state\t" + held + "\n";
  for (const Action& a : actions) out += a.Line() + "\n";
  return out;
}

bool ActionList::Write(const QString& path) const {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) return false;
  f.write(Text().toUtf8());
  f.flush();
  return true;
}

bool ActionList::Read(const QString& path, ActionList& out) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
  // Entries left from an earlier read are dropped here; when the file can't be opened, out keeps
  // what it held.
  out = ActionList();
  for (const QString& line : QString::fromUtf8(f.readAll()).split('\n')) {
    if (line.trimmed().isEmpty() || line.startsWith('#')) continue;
    const QStringList parts = line.split('\t');
    // Any first word not matched in this chain makes the line an action, so no action kind may
    // equal a header word.
    if (parts[0] == "program") out.program = parts.value(1);
    else if (parts[0] == "book") out.book = parts.value(1);
    else if (parts[0] == "seed") out.seed = parts.value(1).toUInt();
    // (A relative name is the list's neighbour: a kept list keeps the walk before it beside it.)
    else if (parts[0] == "state") out.state << parts.mid(1).join('\t');
    else if (parts[0] == "prelude") out.prelude << QFileInfo(path).absoluteDir().filePath(parts.value(1));
    else if (parts[0] == "platform") continue;  // where the list was made (the tests replay it there)
    else if (parts[0] == "failure") out.failure = parts.mid(1).join('\t');
    else out.actions.push_back(Action::Parse(line));
  }
  return true;
}

// The result may be empty or end in a space, as "" is among the words. Changing the list or the
// order of draws changes what a given seed yields.
QString SomeText(Rng& rng) {
  static const std::vector<QString> words = {"walk", "Page", "x", "12", "0", "-3", "a b", "<b>", "&amp;", "caf\u00e9",
                                             "http://example.org/", "#1", "", "zz", "Title", "99999"};
  QString t = rng.Pick(words);
  if (rng.Chance(30)) t += " " + rng.Pick(words);
  return t;
}

}  // namespace walk
