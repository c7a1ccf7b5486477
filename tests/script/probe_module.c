/* A C module for require, built without the Lua library: its opener only
   leaves the file that TAVREN_PROBE_MARKER names, so a test sees whether
   it was loaded. */
#include <stdio.h>
#include <stdlib.h>

int luaopen_probe(void* state) {
  (void)state;
  const char* path = getenv("TAVREN_PROBE_MARKER");
  if (path != NULL) {
    FILE* file = fopen(path, "w");
    if (file != NULL) fclose(file);
  }
  return 0;
}
