#pragma once

// Clang's thread-safety analysis (-Wthread-safety): which lock guards a member, which locks a
// function needs or takes. The analysis runs in the Clang build (scripts/clang-check.sh); other
// compilers see nothing. Locks are support::Mutex and support::MutexLock (support/mutex.h): the
// standard library's own are not annotated.
#if defined(__clang__)
#define ORVEL_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define ORVEL_THREAD_ANNOTATION(x)
#endif

// A type that is a lock ("mutex" in the analysis' messages).
#define ORVEL_CAPABILITY(name) ORVEL_THREAD_ANNOTATION(capability(name))
// A type whose objects hold a lock from construction to destruction.
#define ORVEL_SCOPED_CAPABILITY ORVEL_THREAD_ANNOTATION(scoped_lockable)
// The member is read and written only with the lock held.
#define ORVEL_GUARDED_BY(lock) ORVEL_THREAD_ANNOTATION(guarded_by(lock))
// What the pointer member points to is read and written only with the lock held.
#define ORVEL_PT_GUARDED_BY(lock) ORVEL_THREAD_ANNOTATION(pt_guarded_by(lock))
// The caller holds the locks.
#define ORVEL_REQUIRES(...) ORVEL_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
// The caller does not hold the locks (the function takes them).
#define ORVEL_EXCLUDES(...) ORVEL_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
// The function takes the locks (no argument: the object itself) and returns holding them.
#define ORVEL_ACQUIRE(...) ORVEL_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
// The function lets go of the locks.
#define ORVEL_RELEASE(...) ORVEL_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
// The function takes the locks when it returns the first argument: (true) or (true, lock).
#define ORVEL_TRY_ACQUIRE(...) ORVEL_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
