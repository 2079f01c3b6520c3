/*
 * Builds one separator row on first use; all callers share its id.
 */
#include "rwrow.h"

const RWRow& RWRow::sep()
{
    static const RWRow row = [] {
        RWRow r;
        r.separator = true;
        return r;
    }();
    return row;
}
