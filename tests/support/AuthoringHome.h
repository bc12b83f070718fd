// Starts an authoring-program test in a home of its own: settings and data under a temporary folder.
#pragma once

#include <QTemporaryDir>
#include <QtGlobal>
#include <string>

#include "authoring/SampleEbook.h"
#include "common/system/ProgramProfile.h"
#include "textbox/TextBoxLayer.h"

namespace vellum {

// Points the option store and the data folder into `home` and sets up the authoring program's layers.
inline void StartAuthoringHome(const QTemporaryDir& home) {
  qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
  qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
  SetProgramProfile(ProgramProfile::Authoring);
  RegisterTextBoxLayer();
}

// The same, with the sample e-book written there as `name`; its path, or "" when it could not be written.
inline std::string StartAuthoringHomeWithSample(const QTemporaryDir& home, const std::string& name) {
  StartAuthoringHome(home);
  const std::string book = home.path().toStdString() + "/" + name;
  return WriteSampleEbook(book) ? book : std::string();
}

}  // namespace vellum
