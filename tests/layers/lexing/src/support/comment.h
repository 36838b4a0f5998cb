#pragma once

/* a comment
   over two lines */ #if QUX
#include <vector>
#endif
