/*
 * Calls glibc's malloc_trim with 0, asking it to return free heap memory to the system while
 * keeping no extra padding.
 */
#include "app/shell/working_set.h"

#include <malloc.h>

void TrimWorkingSet() { malloc_trim(0); }
