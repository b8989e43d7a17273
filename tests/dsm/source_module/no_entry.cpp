// A shared object in the sources directory that is no source: it exports no DS_Entry.
extern "C" __attribute__((visibility("default"))) int NotASource() { return 0; }
