// Holds a key for a test's scope as the window system reports it: on an X display through XTest
// (Shift, Ctrl and Alt are asked of the server), elsewhere through Qt's own key events, which the
// offscreen platform and the watched letters follow.
#pragma once

#include <dlfcn.h>

#include <QGuiApplication>
#include <QTest>
#include <QWidget>

namespace quorix::editor_test {

class THeldKey {
 public:
  // keysym: the X key symbol (Shift_L 0xffe1, Control_L 0xffe3, Alt_L 0xffe9, "c" 0x63).
  THeldKey(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers, unsigned long keysym)
      : _widget(widget), _key(key) {
    if (modifiers != Qt::NoModifier && QGuiApplication::platformName() == "xcb") fakeX(keysym, modifiers);
    // Qt's events also make letters count as held.
    QTest::keyPress(_widget, _key, modifiers);
  }
  ~THeldKey() {
    QTest::keyRelease(_widget, _key, Qt::NoModifier);
    if (_display) {
      _fake(_display, _code, 0, 0);
      _sync(_display, 0);
      _close(_display);
      (void)QTest::qWaitFor([] { return QGuiApplication::queryKeyboardModifiers() == Qt::NoModifier; });
    }
    if (_xtst) dlclose(_xtst);
    if (_x11) dlclose(_x11);
  }
  THeldKey(const THeldKey&) = delete;
  THeldKey& operator=(const THeldKey&) = delete;

 private:
  void fakeX(unsigned long keysym, Qt::KeyboardModifiers modifiers) {
    _x11 = dlopen("libX11.so.6", RTLD_NOW);
    _xtst = dlopen("libXtst.so.6", RTLD_NOW);
    if (!_x11 || !_xtst) return;
    auto open = reinterpret_cast<void* (*)(const char*)>(dlsym(_x11, "XOpenDisplay"));
    auto keycode = reinterpret_cast<unsigned char (*)(void*, unsigned long)>(dlsym(_x11, "XKeysymToKeycode"));
    _sync = reinterpret_cast<int (*)(void*, int)>(dlsym(_x11, "XSync"));
    _fake = reinterpret_cast<int (*)(void*, unsigned, int, unsigned long)>(dlsym(_xtst, "XTestFakeKeyEvent"));
    _close = reinterpret_cast<int (*)(void*)>(dlsym(_x11, "XCloseDisplay"));
    if (!open || !keycode || !_sync || !_fake || !_close) return;
    _display = open(nullptr);
    if (!_display) return;
    _code = keycode(_display, keysym);
    _fake(_display, _code, 1, 0);
    _sync(_display, 0);
    (void)QTest::qWaitFor(
        [modifiers] { return (QGuiApplication::queryKeyboardModifiers() & modifiers) == modifiers; });
  }

  QWidget* _widget;
  Qt::Key _key;
  void* _x11 = nullptr;
  void* _xtst = nullptr;
  void* _display = nullptr;
  unsigned _code = 0;
  int (*_sync)(void*, int) = nullptr;
  int (*_fake)(void*, unsigned, int, unsigned long) = nullptr;
  int (*_close)(void*) = nullptr;
};

}  // namespace quorix::editor_test
