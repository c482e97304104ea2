#pragma once

#include "query_items.h"

#include <qcoro/qcorotask.h>

// The four pairs every account request but the update check starts with:
// "os", "soft_id", "curr_ver" (the program's version) and "device_id".
QCoro::Task<QueryItems> baseParameters();
