#ifndef SUPPORT_TEXT_H
#define SUPPORT_TEXT_H

#include <string>

#endif
