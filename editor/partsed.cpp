#include "editor/partsed.h"
