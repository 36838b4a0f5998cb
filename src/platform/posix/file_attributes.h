#pragma once

// Extended attributes of open files, for a new file that takes an old one's place.
#ifndef _WIN32

namespace orvel::platform::posix {

// Gives the file `to` exactly the extended attributes of `from` that the process may list: each
// value copied, those only `to` has removed (an access ACL it took from its folder's default
// ACL, say). The access ACL is the attribute "system.posix_acl_access", copied as any other; the
// system sets the permission bits of `to` from it. False when any attribute could not be read,
// set or removed (one the process may read but not set, a file system that takes fewer); `to`
// may then hold some of them.
[[nodiscard]] bool copy_extended_attributes(int from, int to);

}  // namespace orvel::platform::posix

#endif  // _WIN32
