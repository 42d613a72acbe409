#include "PickJob.h"
