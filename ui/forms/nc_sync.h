// The caption group: the main window, floating toolbars, tool windows, popups and the about window
// behave as one palette group. On Linux the window manager draws the title bars, so a registered
// window joins the group as a tool window kept above the group's main window (the first registered
// QMainWindow), and the window manager draws the group's captions together.
#pragma once

#include <QWidget>
#include <vector>

#include "core/base/interfaces.h"
#include "ui/forms/subclass_wnd.h"

namespace quorix {

struct INCSync : virtual IInterface {
  static constexpr TGUID iid = "{424F8DE1-FABA-4A6A-A5D7-8A19031BEB1E}"_guid;
  virtual void registerWindow(QWidget* window) = 0;
  virtual void unregisterWindow(QWidget* window) = 0;
};

struct TNCSyncRec {
  QWidget* ncWnd = nullptr;
  IPtr<IWndProcHandler> ncHandler;      // hooked into the window's chain
  QMetaObject::Connection ncDestroyed;  // takes the entry out when the window goes
};

// Joins the window to the group (once). With a replacement service installed the window goes to
// it instead.
void RegisterNCSyncWindow(QWidget* window);
// Takes the window out of the group; nothing for a window that is not in it. With a replacement
// service installed the window goes to it instead.
void UnregisterNCSyncWindow(QWidget* window);

// The service of the module that owns the windows' group, for a plug-in module hooked into it; none
// gives this module's own table back. Returns the one installed before.
IPtr<INCSync> SetNCSyncService(INCSync* service);

// The group in registration order.
const std::vector<TNCSyncRec>& NCSyncWindows();

}  // namespace quorix
