#if 1
#include <vector>
#endif
