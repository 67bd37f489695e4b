// The number of live class factories and thumbnail objects of the library:
// it may be unloaded only at 0. Changed atomically from any thread.
#pragma once

void IncrementObjectCount();
void DecrementObjectCount();
long ObjectCount();
