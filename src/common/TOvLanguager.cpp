// Collecting a form's texts by object and property name, and applying a localisation block to them.
#include "common/TOvLanguager.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <QWidget>

namespace vellum {

namespace {

// Gathers the translatable texts of a form and its child objects as "name.property" entries, then
// replaces them from a block of key and value lines. Collection looks at each named object's type
// and Qt properties and stores a guarded pointer with each key. SetLocalizationString splits the
// block into lines_ and hands every living entry to Apply, which looks its value up with the
// current text as the default. A key missing from the block therefore changes nothing. Lists go
// through ReadList and WriteList, single texts through Qt's property system.
constexpr QChar kSection(0x00A7);

// Names are in lower case because CollectProperties lowers each Qt property name before looking
// here; a mixed-case entry would not match.
const QStringList& KeptProperties() {
  static const QStringList kept = {"caption", "text",  "hint",  "strings", "items", "lines",
                                   "filter",  "columns", "title", "tabs", "imageindexes"};
  return kept;
}

// Lists a widget holds as entries rather than as one property.
bool IsListProperty(const QString& p) {
  return p == "items" || p == "lines" || p == "strings" || p == "tabs" || p == "columns";
}

// The Qt property that stands for the caption: a window's title, a button's or label's text.
const char* CaptionProperty(QObject* o, bool isForm) {
  if (isForm) return "windowTitle";
  if (qobject_cast<QGroupBox*>(o) || qobject_cast<QMenu*>(o)) return "title";
  if (qobject_cast<QAbstractButton*>(o) || qobject_cast<QLabel*>(o) || qobject_cast<QAction*>(o)) return "text";
  // Null means the object has no caption: CollectProperties then adds none, and Apply returns
  // without writing.
  return nullptr;
}

// The widget type and p must both match a branch, so a combo box asked for "lines" falls through
// to the plain property read at the end.
QStringList ReadList(QObject* o, const QString& p) {
  QStringList out;
  if (auto* c = qobject_cast<QComboBox*>(o); c && p == "items") {
    for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
  } else if (auto* l = qobject_cast<QListWidget*>(o); l && p == "items") {
    for (int i = 0; i < l->count(); ++i) out << l->item(i)->text();
  } else if (auto* t = qobject_cast<QTabWidget*>(o); t && p == "tabs") {
    for (int i = 0; i < t->count(); ++i) out << t->tabText(i);
  } else if (auto* tr = qobject_cast<QTreeWidget*>(o); tr && p == "columns") {
    for (int i = 0; i < tr->columnCount(); ++i) out << tr->headerItem()->text(i);
  } else if (auto* e = qobject_cast<QPlainTextEdit*>(o); e && p == "lines") {
    // An empty editor yields a list of one empty string, which join in WriteList turns back into
    // an empty text.
    out = e->toPlainText().split('\n');
  } else if (auto* te = qobject_cast<QTextEdit*>(o); te && p == "lines") {
    out = te->toPlainText().split('\n');
  } else {
    out = o->property(p.toLatin1().constData()).toStringList();
  }
  return out;
}

void WriteList(QObject* o, const QString& p, const QStringList& v) {
  if (auto* c = qobject_cast<QComboBox*>(o); c && p == "items") {
    // clear and addItems change the selection, so the index is saved first. It is set again only
    // if the new list still reaches it; -1, no selection, is restored too.
    const int current = c->currentIndex();
    c->clear();
    c->addItems(v);
    if (current < c->count()) c->setCurrentIndex(current);
  } else if (auto* l = qobject_cast<QListWidget*>(o); l && p == "items") {
    l->clear();
    l->addItems(v);
  } else if (auto* t = qobject_cast<QTabWidget*>(o); t && p == "tabs") {
    // Renames existing tabs without adding or removing pages, so surplus texts are ignored and
    // surplus tabs keep their titles.
    for (int i = 0; i < t->count() && i < v.size(); ++i) t->setTabText(i, v[i]);
  } else if (auto* tr = qobject_cast<QTreeWidget*>(o); tr && p == "columns") {
    tr->setHeaderLabels(v);
  } else if (auto* e = qobject_cast<QPlainTextEdit*>(o); e && p == "lines") {
    e->setPlainText(v.join('\n'));
  } else if (auto* te = qobject_cast<QTextEdit*>(o); te && p == "lines") {
    te->setPlainText(v.join('\n'));
  } else {
    o->setProperty(p.toLatin1().constData(), v);
  }
}

}  // namespace

// Scans once from left to right, and a recognised pair consumes both characters. For example,
// "It''s§!a§§b" becomes "It's", a line break, then "a§b", while "§x" becomes "x". An apostrophe
// without a partner stays as it is.
QString UnescapeLocalizedText(const QString& value) {
  QString out;
  out.reserve(value.size());
  for (qsizetype i = 0; i < value.size(); ++i) {
    const QChar c = value[i];
    if (c == '\'' && i + 1 < value.size() && value[i + 1] == '\'') {
      out += '\'';
      ++i;
    } else if (c == kSection) {
      if (i + 1 < value.size() && value[i + 1] == '!') {
        out += QStringLiteral("\r\n");
        ++i;
      } else if (i + 1 < value.size() && value[i + 1] == kSection) {
        out += kSection;
        ++i;
      }
      // else the section sign is dropped and the next character is read normally
    } else {
      out += c;
    }
  }
  return out;
}

// The owner is also the Qt parent, so the languager dies with the form and turns up among the
// form's children during collection.
TOvLanguager::TOvLanguager(QObject* owner) : QObject(owner), owner_(owner) {}

const std::vector<TOvLanguager::Entry>& TOvLanguager::PropertiesList() {
  if (!collected_) {
    collected_ = true;
    BuildPropertiesList();
  }
  return properties_;
}

void TOvLanguager::BuildPropertiesList() {
  properties_.clear();
  // The guarded pointer turns null once the form is destroyed, which leaves the list empty.
  if (!owner_) return;
  CollectProperties(owner_);
  // Every object of the form, in the order they were made; languagers are left out.
  for (QObject* o : owner_->findChildren<QObject*>())
    if (!dynamic_cast<TOvLanguager*>(o)) CollectProperties(o);
}

void TOvLanguager::CollectProperties(QObject* object) {
  const QString name = object->objectName();
  // Keys are built from the object name, so an unnamed object cannot be addressed by a block.
  if (name.isEmpty()) return;
  const bool isForm = object == owner_.data();
  // The form, actions and menus offer just caption, text and hint; the last loop drops whatever
  // else was found for them.
  const bool restricted = isForm || qobject_cast<QAction*>(object) || qobject_cast<QMenu*>(object);
  QStringList found;
  if (CaptionProperty(object, isForm)) found << QStringLiteral("caption");
  if (object->isWidgetType() || qobject_cast<QAction*>(object)) found << QStringLiteral("hint");
  // The object's own string and string-list properties that carry texts.
  const QMetaObject* mo = object->metaObject();
  // The count includes inherited properties, so a line edit's "text" is found here although a
  // subclass does not declare it.
  for (int i = 0; i < mo->propertyCount(); ++i) {
    const QMetaProperty p = mo->property(i);
    const int type = p.metaType().id();
    if (type != QMetaType::QString && type != QMetaType::QStringList) continue;
    const QString lower = QString::fromLatin1(p.name()).toLower();
    if (!p.isWritable() || !KeptProperties().contains(lower) || found.contains(lower)) continue;
    // A button's or label's "text" is its caption already.
    if (lower == "text" && CaptionProperty(object, isForm) && qstrcmp(CaptionProperty(object, isForm), "text") == 0)
      continue;
    if (lower == "title" && CaptionProperty(object, isForm) && qstrcmp(CaptionProperty(object, isForm), "title") == 0)
      continue;
    found << lower;
  }
  // These contents are not string-list properties in Qt, so the scan above misses them and they
  // are added by widget type.
  if (qobject_cast<QPlainTextEdit*>(object) || qobject_cast<QTextEdit*>(object)) found << QStringLiteral("lines");
  if (qobject_cast<QComboBox*>(object) || qobject_cast<QListWidget*>(object)) found << QStringLiteral("items");
  if (qobject_cast<QTabWidget*>(object)) found << QStringLiteral("tabs");
  if (qobject_cast<QTreeWidget*>(object)) found << QStringLiteral("columns");
  for (const QString& p : found) {
    if (restricted && p != "caption" && p != "text" && p != "hint") continue;
    properties_.push_back({name.toLower() + '.' + p, object});
  }
}

QString TOvLanguager::ReadLocalizedValue(const QString& section, const QString& identifier, const QString& def) const {
  // Section "_" with identifier "okButton_caption" gives "*_*okbutton_caption". The first matching
  // line wins.
  const QString key = (QStringLiteral("*") + section + '*' + identifier).toLower();
  for (qsizetype i = 0; i < lines_.size(); ++i) {
    if (lines_[i].compare(key, Qt::CaseInsensitive) != 0) continue;
    // A key on the last line has no value line after it, so the default is returned.
    if (i + 1 >= lines_.size()) return def;
    // mid(1) drops the blank that starts each value line. That blank also keeps a value from being
    // mistaken for a key, since keys start with "*".
    return UnescapeLocalizedText(lines_[i + 1].mid(1));
  }
  return def;
}

void TOvLanguager::SetLocalizationString(const QString& block) {
  // This leaves collected_ false, so until PropertiesList has been called each new block collects
  // again and sees objects added since. After that call the stored list is reused.
  if (!collected_) BuildPropertiesList();
  block_ = block;
  // Line ends are unified first, so blocks with CR LF and with LF split alike. Line breaks written
  // as escapes are decoded later and cannot disturb the pairs.
  lines_ = QString(block).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split('\n');
  for (const Entry& e : properties_) {
    // An object may have been deleted since it was collected; its pointer is then null.
    if (!e.object) continue;
    const qsizetype dot = e.key.indexOf('.');
    Apply(e.object, e.object->objectName(), e.key.mid(dot + 1));
  }
}

void TOvLanguager::Apply(QObject* o, const QString& name, const QString& property) {
  const QString identifier = name + '_' + property;
  if (IsListProperty(property)) {
    const QString section = QStringLiteral("_.") + identifier;
    const QStringList now = ReadList(o, property);
    bool ok = false;
    // Without a count in the block the present size is used, so single items can be translated
    // alone. With three entries and a count of 4, a missing item3 becomes an empty string; a count
    // of 2 drops the third entry from the new list.
    const int count = ReadLocalizedValue(section, QStringLiteral("count"), QString::number(now.size())).toInt(&ok);
    if (!ok || count < 0) return;
    QStringList v;
    for (int i = 0; i < count; ++i)
      v << ReadLocalizedValue(section, QStringLiteral("item") + QString::number(i), i < now.size() ? now[i] : QString());
    // Writing an unchanged list would needlessly clear and refill the widget.
    if (v != now) WriteList(o, property, v);
    return;
  }
  const char* qtName = nullptr;
  QByteArray own;
  if (property == "caption") {
    qtName = CaptionProperty(o, o == owner_.data());
  } else if (property == "hint") {
    qtName = "toolTip";
  } else if (property == "text" && o == owner_.data()) {
    qtName = "windowTitle";
  } else {
    own = property.toLatin1();
    // The Qt property of that name in its own spelling ("windowTitle" is found as "windowtitle").
    const QMetaObject* mo = o->metaObject();
    for (int i = 0; i < mo->propertyCount(); ++i)
      if (QString::fromLatin1(mo->property(i).name()).toLower() == property) own = mo->property(i).name();
    // qtName points into own, so it is taken after the loop has finished changing own, and own is
    // declared outside the branch to outlive it.
    qtName = own.constData();
  }
  if (!qtName) return;
  const QString current = o->property(qtName).toString();
  // The current text is the default, so a missing key compares equal below and no property is set.
  const QString value = ReadLocalizedValue(QStringLiteral("_"), identifier, current);
  if (value != current) o->setProperty(qtName, value);
}

}  // namespace vellum
