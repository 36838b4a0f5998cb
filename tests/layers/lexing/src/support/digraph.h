#pragma once

%:if BAR
%:include <vector>
%:endif
