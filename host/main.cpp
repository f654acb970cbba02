/*
 * Entry point: runs startHost, then exits with status 0.
 */
#include "start_host.h"

int main() {
  veltori::host::startHost();
  return 0;
}
