#ifndef ORVEL_SUPPORT_TEXT_H
#define ORVEL_SUPPORT_TEXT_H
#include <string>
#endif
#include <vector>
