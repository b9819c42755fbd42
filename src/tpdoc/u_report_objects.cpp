#include "tpdoc/u_report.h"
