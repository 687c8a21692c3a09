// Thread priorities as an unprivileged Linux process can have them: a
// thread may run in the idle class (it gets the processor only when nothing
// else wants it) or in the normal class.
#pragma once

// The calling thread's kernel id, to hand to ThreadSetIdle later.
int ThreadCurrentId();
// Puts the thread into the idle class (true) or back into the normal class.
// False when the kernel refused.
bool ThreadSetIdle(int threadId, bool idle);
