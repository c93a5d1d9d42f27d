#include "board/searchply.h"

int ply;
