# Default flags of the build types, read before the compilers are set up.
# RelWithDebInfo keeps line tables only (-g1): enough for backtraces and
# sanitizer reports, while full debug info made the links slow and the
# compiler cache large.
set(CMAKE_C_FLAGS_RELWITHDEBINFO_INIT "-O2 -g1 -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO_INIT "-O2 -g1 -DNDEBUG")
