#include "updates.h"

void Updates::start()
{
    // The version check is not written yet: nothing is asked, and latest stays
    // empty, so no update is ever offered.
}
