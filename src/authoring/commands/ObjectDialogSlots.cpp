// The dialog services' object slots: insert object, multimedia, independent frames, the frame-set
// manager and the table dialogs.
#include "authoring/commands/DialogServices.h"

#include "authoring/commands/CommandContext.h"
#include "document/TKDXoggetto.h"

namespace vellum {

void DialogServices::SetInsertObjectEditor(InsertObjectEditor f) {
  insertObject_ = f ? std::move(f) : [](CommandContext& c, InsertObjectValues&, const InsertObjectRequest&) {
    ShowStandIn(c, kNoObjectDialogs);
    // The cast gives the lambda an int result; 0 makes EditShortObject and InsertObjectClick
    // return before they write anything.
    return int(InsertObjectCancelled);
  };
}

void DialogServices::SetMediaEditor(MediaEditor f) {
  media_ = f ? std::move(f) : [](CommandContext& c, MediaValues&, const std::string&, bool) {
    ShowStandIn(c, kNoObjectDialogs);
    // Callers take 1 as OK, and InsertMediaClick runs the picture command on 3, so 2 changes
    // nothing.
    return 2;
  };
}

void DialogServices::SetFloatingEditor(FloatingEditor f) {
  floating_ = f ? std::move(f) : [](CommandContext& c, FloatingValues&, int32_t, bool) {
    ShowStandIn(c, kNoFrameDialogs);
    return false;
  };
}

void DialogServices::SetFrameSetManager(FrameSetManager f) {
  frameSetManager_ = f ? std::move(f) : [](CommandContext& c, bool, std::unique_ptr<TKDXoggetto>&) {
    ShowStandIn(c, kNoFrameDialogs);
    return false;
  };
}

void DialogServices::SetNewTable(NewTable f) {
  newTable_ = f ? std::move(f) : [](CommandContext& c) {
    ShowStandIn(c, kNoTableDialogs);
    return NewTableResult{};
  };
}

void DialogServices::SetTableProperties(TableProperties f) {
  tableProperties_ = f ? std::move(f) : [](CommandContext& c, TablePropertiesValues&) {
    ShowStandIn(c, kNoTableDialogs);
    return false;
  };
}

void DialogServices::SetAddInTable(AddInTable f) {
  addInTable_ = f ? std::move(f) : [](CommandContext& c) {
    ShowStandIn(c, kNoTableDialogs);
    // The default count is 1, so only ok, false here, tells that nothing is to be added.
    return AddInTableResult{};
  };
}

}  // namespace vellum
