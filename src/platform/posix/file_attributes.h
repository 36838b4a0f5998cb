#pragma once

// Extended attributes of open files, for a new file that takes an old one's place.
#ifndef _WIN32

namespace orvel::platform::posix {

// How copy_extended_attributes ended.
enum class AttributeCopy {
  failed,     // an attribute could not be read, set or removed; `to` may hold some of them
  unchanged,  // `to` had them all already, with the same values, and no other
  changed,    // `to` has them now
};

// Gives the file `to` exactly the extended attributes of `from` that the process may list: each
// value copied, those only `to` has removed (an access ACL it took from its folder's default
// ACL, say). An attribute `to` already has with the same value is left alone, so that a file
// system that refuses to set one (or sets it itself, as a security label) is not asked to. The
// access ACL is the attribute "system.posix_acl_access", copied as any other; the system sets the
// permission bits of `to` from it.
[[nodiscard]] AttributeCopy copy_extended_attributes(int from, int to);

}  // namespace orvel::platform::posix

#endif  // _WIN32
