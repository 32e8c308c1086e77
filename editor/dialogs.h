// Two modal dialogs the scene editor opens by a plain call, so that it does not depend on their
// windows: the project information and the shape editor on a closed shape.
#pragma once

#include <functional>

#include "core/base/interfaces.h"

namespace quorix {

class TStreamable;
struct IClosedShape;

// The windows behind the calls, filled by their areas at start-up; while one is empty its call
// answers false. projectInfo edits a TProjectInfo and answers true for OK; closedShape edits the
// outline (info is the project information for printing, or nullptr) and answers true for OK.
struct TDialogWindows {
  std::function<bool(TStreamable* info, bool canApply)> projectInfo;
  std::function<bool(IClosedShape* shape, TStreamable* info)> closedShape;
};
void SetDialogWindows(TDialogWindows windows);

// True when the dialog closed with OK and the information changed; false at once for an object
// that is no project information.
bool editProjectInfo(TStreamable* info, bool canApply);
// True when the shape editor closed with OK.
bool editClosedShape(IClosedShape* shape, TStreamable* info);

}  // namespace quorix
