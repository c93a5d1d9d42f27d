#include "interface/settings.h"

int hashsize = 8;
int dbmbytes = 64;
int usebook = 3;
