/*
 * Includes <vector> only when __GNUC__ is undefined, after defining __GNUC__ itself.
 */
#ifndef __GNUC__
#define __GNUC__ 12

#include <vector>

#endif
