#include "host/thread_name.h"

#include <pthread.h>

#include <cstring>

namespace host {

void NameThisThread(const char* name) {
  char kept[16] = {};  // the kernel keeps 15 characters and the terminating zero
  std::strncpy(kept, name, sizeof kept - 1);
  pthread_setname_np(pthread_self(), kept);
}

}  // namespace host
