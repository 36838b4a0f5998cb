#include "sets/opener/opener_set.h"

namespace orvel::sets::opener {

shell::ServiceSet opener_set(OpenerOptions /*options*/) {
  return shell::ServiceSet{.name = "opener"};
}

}  // namespace orvel::sets::opener
