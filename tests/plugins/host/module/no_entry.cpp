// A shared library that is no plug-in module: it exports no entry.
extern "C" __attribute__((visibility("default"))) int quorix_not_a_plugin() {
  return 1;
}
