// The localisation component: applies a block of texts to a form's widgets by their object names.
#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace vellum {

// Decodes one value line of a block: "''" gives one apostrophe, the section sign followed by "!" a line
// break (CR LF), two section signs one; a section sign before anything else is dropped.
QString UnescapeLocalizedText(const QString& value);

// The block is pairs of lines: a key "*_*" + object name + "_" + property (lower case), then the value
// after one blank. A list property has "*_.name_prop*count" and "*_.name_prop*item0", ... A key the
// block lacks leaves the form's own text.
class TOvLanguager : public QObject {
 public:
  // owner: the form whose widgets (and itself) take the texts.
  explicit TOvLanguager(QObject* owner);

  void SetLocalizationString(const QString& block);
  const QString& LocalizationString() const { return block_; }
  // "name.property" in lower case, with the object; collected on the first read.
  struct Entry {
    QString key;
    QPointer<QObject> object;
  };
  const std::vector<Entry>& PropertiesList();

  void BuildPropertiesList();
  void CollectProperties(QObject* object);
  // The block's value of identifier in section, or def when it has none.
  QString ReadLocalizedValue(const QString& section, const QString& identifier, const QString& def) const;

 private:
  void Apply(QObject* object, const QString& name, const QString& property);

  QPointer<QObject> owner_;
  QString block_;
  QStringList lines_;
  bool collected_ = false;
  std::vector<Entry> properties_;
};

}  // namespace vellum
