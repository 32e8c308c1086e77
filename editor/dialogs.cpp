#include "editor/dialogs.h"

#include "prices/model/proj_inf.h"

namespace quorix {

namespace {

TDialogWindows& Windows() {
  static TDialogWindows windows;
  return windows;
}

}  // namespace

void SetDialogWindows(TDialogWindows windows) {
  Windows() = std::move(windows);
}

bool editProjectInfo(TStreamable* info, bool canApply) {
  auto* projectInfo = dynamic_cast<TProjectInfo*>(info);
  if (!projectInfo || !Windows().projectInfo) return false;
  const bool ok = Windows().projectInfo(projectInfo, canApply);
  // The flag clears itself when read: read it even when the dialog was cancelled.
  const bool changed = projectInfo->getModified();
  return ok && changed;
}

bool editClosedShape(IClosedShape* shape, TStreamable* info) {
  if (!shape || !Windows().closedShape) return false;
  return Windows().closedShape(shape, dynamic_cast<TProjectInfoBase*>(info));
}

}  // namespace quorix
