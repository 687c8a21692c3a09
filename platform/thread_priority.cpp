// Scheduling classes of single threads.
#include "platform/thread_priority.h"

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

// Gets the calling thread's kernel id and later moves a thread with that id between the idle and
// normal scheduling classes.
int ThreadCurrentId() { return static_cast<int>(syscall(SYS_gettid)); }

bool ThreadSetIdle(int threadId, bool idle) {
  if (threadId <= 0) return false;
  sched_param param{};
  // Both SCHED_IDLE and SCHED_OTHER accept only a static priority of 0.
  param.sched_priority = 0;
  return sched_setscheduler(threadId, idle ? SCHED_IDLE : SCHED_OTHER, &param) == 0;
}
