// For the random walks of the programs' windows: a long run of actions a user could take, chosen from a
// seed among what the window offers in the state it is in, with checks after each step. The parts shared
// by both programs live here: the action list (written to a file before each step, so that a crash leaves
// it behind), a user who answers message boxes and dialogs at random from the step's own seed, the mouse
// and key gestures, a canonical dump of an e-book, the step watchdog, the replay of a saved list and the
// pass that shrinks a failing list to a short reproducer.
//
// Environment of a walk test program:
//   VELLUM_WALK_SEEDS=1,2,3   the seeds walked (each on every book the program walks); default "1"
//   VELLUM_WALK_STEPS=n       actions per seed (default 120)
//   VELLUM_WALK_MINUTES=m     walk fresh seeds from the first one on until m minutes have passed
//   VELLUM_WALK_BOOK=name     only the book of that name ("sample" or "every")
//   VELLUM_WALK_REPLAY=file   replay a saved action list instead of walking
//   VELLUM_WALK_SHRINK=file   shrink a failing list: replays shorter lists in child processes
//   VELLUM_WALK_OUT=folder    where failing lists are written (default: the current folder)
//   VELLUM_WALK_VERBOSE=1     print each action as it runs
//   VELLUM_WALK_SAME_STEPS=1  replay each walk in a child after the walks before it: it fails unless
//                             the window offers the same after each step as in the walk
// The offscreen platform runs no drag and drop: text is dragged only in a walk on an X display (Xvfb).
//
// The parts are a small library of their own (tests/support/walk): the actions a user takes (Gestures),
// the user's answers to boxes and dialogs (DialogPlayer), the dumps the checks compare (Dump), the replay in
// a child process and the shrinking (Shrink), and the run of a walk or a replay (Run), on the saved list
// and the random source (Actions).
#pragma once
#include <QAbstractButton>
#include <QAction>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <optional>
#include <QWindow>
#include <QtTest>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "document/FrameSetHtml.h"
#include "document/TKDXset.h"
#include "document/TKDXoggetto.h"
#include "document/protection/PagePasswords.h"
#include "document/protection/ProtectedContent.h"
#include "platform/ModalDialogs.h"
#include "platform/UserPrompts.h"
#include "views/objects/ImageAreas.h"
#include "views/objects/TMyyTable.h"
#include "views/frames/TWOvSplit.h"
#include "views/lists/TKDXorderedTreeView.h"
#include "textbox/controls/TDragBorderGroup.h"
#include "textbox/controls/TDragCustomControl.h"
#include "textbox/TKDXbox.h"
#include "authoring/SampleEbook.h"
#include "support/CrawlFixture.h"
#include "support/WalkBooks.h"
#include "support/WindowCrawl.h"

#include "support/walk/Actions.h"
#include "support/walk/DialogPlayer.h"
#include "support/walk/Dump.h"
#include "support/walk/Gestures.h"
#include "support/walk/Run.h"
#include "support/walk/Shrink.h"
