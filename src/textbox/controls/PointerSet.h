// The program-wide mouse pointers over text: the set the program options choose (small or large, see-
// through or solid) for links, and the pointer over editable text.
#pragma once
#include <QCursor>

namespace vellum {

// 0 small see-through (with the system's I-beam over text), 1 small solid, 2 large see-through, 3 large
// solid. Anything else counts as 0.
void SetPointerSet(int set);
int PointerSet();

// Pointer numbers of the set: 2 over a link in read-only text, 4 over a link in editable text, 9 the
// set's own text pointer. Another number gives the arrow.
QCursor ProgramCursor(int number);
// Over plain editable text: the system's I-beam with set 0, else the set's pointer 9.
QCursor TextCursor();

}  // namespace vellum
