// The insert-object and table dialogs' requests and answers.
#pragma once
#include <string>
#include <vector>

#include "document/InlineObjectRecords.h"
#include "views/objects/TableRecords.h"

namespace vellum {

class TKDXoggetto;

// The insert-object dialog on a new object (starting on startPage: 0 HTML, 1 annotation, 2 window) or
// on an existing one of the page; what it shows of a window's page and the window names it offers.
struct InsertObjectRequest {
  bool existing = false;
  int startPage = 1;
  std::string pageName;                  // the window's page, "" none
  std::vector<std::string> windowNames;  // the windows the e-book opens
};
enum InsertObjectResult : int { InsertObjectCancelled = 0, InsertObjectOk = 1, InsertObjectOkEdit = 2 };

// The new-table dialog's answer: the table's values and the picture chosen for its layout (not yet
// registered when new: the opener registers it when it keeps it and deletes it otherwise).
struct NewTableResult {
  bool ok = false;
  NewTableValues values;
  TKDXoggetto* image = nullptr;
};

// The add-rows/columns dialog's answer: count rows (or columns) before (0) or after (1) the cell.
struct AddInTableResult {
  bool ok = false;
  bool columns = false;
  int position = 0;
  int count = 1;
};

}  // namespace vellum
