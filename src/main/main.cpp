// Placeholder launcher until the start-up sequence lands.
#include "config/config.h"

int main() {
  kv::config::LoadOrExit();
  return 0;
}
