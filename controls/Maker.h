#pragma once
// The maker's addresses live with the reports, which the window and quillo-cli share.
#include "report/Maker.h"
