// The one list of what the window system, the GL driver and their helpers keep for the life of the
// process, for LeakSanitizer. Included once per test executable, by its main.
#pragma once

#if defined(QUORIX_ASAN)
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n"
         "leak:libicuuc.so\n"
         "leak:libicui18n.so\n"
         "leak:swrast_dri.so\n"
         "leak:libGLX_mesa.so\n"
         "leak:libLLVM\n"
         "leak:libxcb\n"
         "leak:libX11\n"
         "leak:libfontconfig\n";
}
#endif
